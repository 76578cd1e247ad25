// The editor frame: size policy, the settings file across openings, and two instances
// with their editors open at once.
#include "tests/gui/EditorTestKit.h"
#include "tests/gui/LookAndFeelTestKit.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
// Each test gets a fresh processor whose settings file lives in a scratch folder.
class EditorFrame : public ProcessorFixture
{
protected:
    // Settings are read when an editor is built and written when it is destroyed, which the tests
    // use by closing and reopening.
    std::unique_ptr<PlainSynthAudioProcessorEditor> open()
    {
        return std::make_unique<PlainSynthAudioProcessorEditor> (*processor);
    }

    // Reads the file back through a separate GlobalSettings with the processor's prefix, so
    // assertions see what reached disk.
    GlobalSettings stored() const
    {
        GlobalSettings s;
        s.folder = processor->settingsFilePrefix;
        s.load();
        return s;
    }

    // The width is written as text, so unparsable values such as "abc" can be tried too.
    void store (const juce::String& width, const juce::String& colours = "1")
    {
        ASSERT_TRUE (settingsFile().replaceWithText ("<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"" + width
                                                     + "\"/><SETTING ID=\"glb_col\" Value=\"" + colours + "\"/></ALLSETTINGS>"));
    }

    // The main window stays at its 648 × 334 design bounds and the editor's size comes only from a
    // uniform scale with no translation.
    static void expectScale (const PlainSynthAudioProcessorEditor& e, float scale)
    {
        EXPECT_EQ (e.mainWindow->getBounds(), juce::Rectangle<int> (0, 0, 648, 334));
        const auto t = e.mainWindow->getTransform();
        EXPECT_FLOAT_EQ (t.mat00, scale);
        EXPECT_FLOAT_EQ (t.mat11, scale);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat02, 0.0f);
    }
};
}

TEST_F (EditorFrame, OpensAtTheDefaultWidthResizesAndRestores)
{
    ASSERT_FALSE (settingsFile().exists());
    {
        auto editor = open();
        // 1296 = 2 × 648, and 1296 × 0.51666665 = 669.6, truncated to 669.
        EXPECT_EQ (editor->getWidth(), 1296);
        EXPECT_EQ (editor->getHeight(), 669);
        expectScale (*editor, 2.0f);
        // No settings file means the dark choice: the toggle is on.
        EXPECT_TRUE (editor->mainWindow->themeToggle->getToggleState());

        // The requested height is ignored: 1000 × 0.51666665 = 516.67 becomes 516.
        editor->setSize (1000, 700);
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 516);
        expectScale (*editor, 1000.0f / 648.0f);
        EXPECT_EQ (editor->mainWindow->windowWidth, 1000);
    }

    // The editor was destroyed at the end of the block above, which wrote the file.
    const auto s = stored();
    EXPECT_EQ (s.windowWidth, 1000);
    EXPECT_EQ (s.setColours, 1);
    EXPECT_EQ (s.showToolTips, 1);
    EXPECT_EQ (s.useOpenGL, 0);

    auto reopened = open();
    EXPECT_EQ (reopened->getWidth(), 1000);
    EXPECT_EQ (reopened->getHeight(), 516);
    expectScale (*reopened, 1000.0f / 648.0f);
}

TEST_F (EditorFrame, HeightAlwaysFollowsTheWidth)
{
    auto editor = open();
    for (int width : { 648, 1296, 777, 324, 4096, 1001 })
    {
        editor->setSize (width, 10);
        EXPECT_EQ (editor->getWidth(), width);
        // For example 777 × 0.51666665 = 401.45 gives 401; at 648 the product 334.8 truncates to
        // the design height 334.
        EXPECT_EQ (editor->getHeight(), (int) ((float) width * 0.51666665f)) << width;
    }
    editor->setSize (648, 1);
    EXPECT_EQ (editor->getHeight(), 334);
}

TEST_F (EditorFrame, StoredWidthsOutOfRangeOpenAtTheDefault)
{
    // Each value is unparsable or outside 324 to 4096, so the editor opens at the default 1296.
    for (const char* width : { "0", "-3", "abc", "100", "99999", "4097" })
    {
        store (width);
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), 1296) << width;
        EXPECT_EQ (editor->getHeight(), 669) << width;
        expectScale (*editor, 2.0f);
    }
}

TEST_F (EditorFrame, ResizeLimitsKeepTheAspectAndTheSavedWidthInRange)
{
    auto editor = open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Minimum 324 is half the design width; the height limits follow the width factor: 324 gives
    // 167.4 → 167 and 4096 gives 2116.27 → 2116.
    EXPECT_EQ (constrainer->getMinimumWidth(), 324);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4096);
    EXPECT_EQ (constrainer->getMinimumHeight(), 167);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2116);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 648.0 / 334.0, 1e-9);
    EXPECT_TRUE (editor->isResizable());

    // A host that ignores the limits still gets a sane window.
    editor->setSize (10, 5);
    EXPECT_EQ (editor->getWidth(), 324);
    EXPECT_EQ (editor->getHeight(), 167);
    editor->setSize (20000, 9000);
    EXPECT_EQ (editor->getWidth(), 4096);
    EXPECT_EQ (editor->getHeight(), 2116);

    // The resize corner goes through the limits too.
    editor->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (editor->getWidth(), 324);

    editor->mainWindow->windowWidth = 0; // as if set behind the frame's back
    editor.reset();
    // The stored width is 324, within range, rather than the 0 written to windowWidth above.
    EXPECT_EQ (stored().windowWidth, 324);
}

TEST_F (EditorFrame, LightChoiceInTheFileIsKeptAndWrittenBack)
{
    store ("800", "0");
    {
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_FALSE (editor->mainWindow->themeToggle->getToggleState());
        EXPECT_FALSE (editor->mainWindow->colourMode);
    }
    EXPECT_EQ (stored().setColours, 0);
    EXPECT_EQ (stored().windowWidth, 800);
}

TEST_F (EditorFrame, TwoEditorsKeepTheirOwnLookWhenOneCloses)
{
    // Shares the settings prefix, so both editors read and write the same file.
    PlainSynthAudioProcessor second;
    second.settingsFilePrefix = processor->settingsFilePrefix;

    auto a = open();
    auto b = std::make_unique<PlainSynthAudioProcessorEditor> (second);
    auto* lookA = a->mainWindow->defaultLookAndFeel.get();
    auto* lookB = b->mainWindow->defaultLookAndFeel.get();

    // Each window draws with its own look; JUCE's process-wide default, which only
    // resolves typefaces, is neither.
    EXPECT_NE (lookA, lookB);
    auto* const shared = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE (shared, lookA);
    EXPECT_NE (shared, lookB);
    auto& knobB = *b->mainWindow->knobs[ParamRow::volume1];
    EXPECT_EQ (&knobB.getLookAndFeel(), lookB);
    // Snapshot of B's knob before A closes, compared at every third pixel afterwards.
    const auto before = knobB.createComponentSnapshot (knobB.getLocalBounds());

    // Closing A must change neither JUCE's default look nor the one B uses.
    a.reset();

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (&knobB.getLookAndFeel(), lookB);
    EXPECT_EQ (&b->mainWindow->keyboard.getLookAndFeel(), lookB);
    const auto after = knobB.createComponentSnapshot (knobB.getLocalBounds());
    for (int y = 0; y < before.getHeight(); y += 3)
        for (int x = 0; x < before.getWidth(); x += 3)
            ASSERT_EQ (before.getPixelAt (x, y).getARGB(), after.getPixelAt (x, y).getARGB()) << x << "," << y;

    // Menus opened from the remaining window follow its look.
    b->addToDesktop (0);
    b->setVisible (true);
    // Looked at at once: without a window manager the menu may close on its next tick.
    b->mainWindow->voicesBox.showPopup();
    juce::Component* menu = nullptr;
    // The menu is taken to be the desktop component that is not b; the loop keeps the last such
    // component.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != b.get())
            menu = c;
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), lookB);
    // Dismisses the menu and pumps messages so it is gone before b is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    guitest::runMessageLoop (50);
    b.reset();
}
