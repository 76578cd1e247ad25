// The maker's bar and the preset strip inside the real editor: where they stand, what
// takes the mouse, the about popup in the window, the browser and the save panel over
// the editor, and stepping, undo and compare reaching the processor.
#include "tests/gui/OpenEditorKit.h"

#include "tests/support/ProcessorBlocks.h"
#include "widgets/MakerInfo.h"

namespace
{
class WindowChrome : public OpenEditor
{
protected:
    // A pointer move inside the window, as the windowing system reports it.
    void moveTo (juce::Point<int> p) const
    {
        mouse (window(), p, juce::ModifierKeys());
        guitest::runMessageLoop();
    }

    juce::Point<int> inWindow (juce::Component& c, juce::Point<float> local) const
    {
        return window().getLocalPoint (&c, local.roundToInt());
    }

    std::vector<quillmoor::DrawableBar::AboutPopup*> popupsShown() const
    {
        std::vector<quillmoor::DrawableBar::AboutPopup*> found;
        for (auto* c : window().getChildren())
            if (auto* p = dynamic_cast<quillmoor::DrawableBar::AboutPopup*> (c); p != nullptr && p->isVisible())
                found.push_back (p);
        return found;
    }

    // Presets A, B, C apart in a few values, listed by the processor's library.
    void writePresets()
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + i));
            write (user, name + ".xml", presetText (name, "Lead", "Q", valuesOf (i)));
        }
        processor->presetManager.reloadPresets();
    }

    static Params valuesOf (int preset)
    {
        return { { "ps1", juce::String (0.1 + 0.2 * preset) }, { "os", juce::String (0.05 * (preset + 1)) } };
    }

    void expectValuesOf (int preset)
    {
        for (const auto& [id, text] : valuesOf (preset))
            EXPECT_FLOAT_EQ (plainValue (id), text.getFloatValue()) << id << " of preset " << preset;
    }

    // Clicks reach the component that a hit test at their point finds.
    struct ClickRecorder : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override { pressed.push_back (e.eventComponent); }
        std::vector<juce::Component*> pressed;
    };
};
}

TEST_F (WindowChrome, MakerBarAlongTheKeyboardTakesOnlyLogoAndLink)
{
    auto& w = openEditor();
    auto& bar = w.topBar;
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 280, 648, 18));
    EXPECT_EQ (bar.getComponentID(), "website");
    EXPECT_EQ (bar.getInfoText(), MainWindow::infoLine (processor->wrapperType));
    EXPECT_EQ (bar.getWebsiteUrl().toString (false), quillmoor::makerInfo::websiteAddress);

    // An 18-pixel bar: logo 14.4 high, fonts 8.1, 16.2 and 6.48, link icon 7.02 square.
    const auto layout = bar.getLayout();
    EXPECT_EQ (layout.logo.getHeight(), 14);
    EXPECT_FLOAT_EQ (layout.logoWidth, 14.4f * 3.0f); // the logo is three times as wide as high
    EXPECT_FLOAT_EQ (layout.tagLineFont.getHeight(), 8.1f);
    EXPECT_FLOAT_EQ (layout.productNameFont.getHeight(), 16.2f);
    EXPECT_FLOAT_EQ (layout.infoFont.getHeight(), 6.48f);
    // Painted on screen: the mouse areas are where it drew.
    guitest::runMessageLoopUntil ([&] { return ! bar.getLinkArea().isEmpty(); });
    EXPECT_NEAR (bar.getLinkArea().getWidth(), 7.02f, 1.0e-4f);
    EXPECT_NEAR (bar.getLinkArea().getHeight(), 7.02f, 1.0e-4f);

    // Elsewhere on the bar a click reaches the window behind it.
    ClickRecorder recorder;
    w.addMouseListener (&recorder, true);
    for (const juce::Point<int> p : { juce::Point<int> (300, 289), { 140, 286 }, { 600, 294 }, { 2, 297 } })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_EQ (hitAt (p), &w);
        recorder.pressed.clear();
        clickAt (p);
        ASSERT_EQ (recorder.pressed.size(), 1u);
        EXPECT_EQ (recorder.pressed.front(), &w);
    }
    w.removeMouseListener (&recorder);

    const auto logo = inWindow (bar, bar.getLogoArea().getCentre());
    const auto link = inWindow (bar, bar.getLinkArea().getCentre());
    EXPECT_EQ (hitAt (logo), &bar);
    EXPECT_EQ (hitAt (link), &bar);

    // The link opens the maker's one address and nothing else.
    juce::StringArray opened;
    bar.launchBrowser = [&] (const juce::URL& url) { opened.add (url.toString (true)); return true; };
    clickAt (link);
    EXPECT_EQ (opened, juce::StringArray (quillmoor::makerInfo::websiteAddress));
}

TEST_F (WindowChrome, AboutPopupCentresInTheWindowWhileThePointerRestsOnTheLogo)
{
    auto& w = openEditor();
    auto& bar = w.topBar;
    guitest::runMessageLoopUntil ([&] { return ! bar.getLogoArea().isEmpty(); });
    const auto logo = inWindow (bar, bar.getLogoArea().getCentre());

    // A control that keeps itself on top, as the vowel pad does, where the popup will lie.
    juce::Component onTop;
    onTop.setAlwaysOnTop (true);
    w.addAndMakeVisible (onTop);
    onTop.setBounds (450, 36, 84, 84);

    moveTo (logo);
    clickAt (logo);
    clickAt (logo);
    const auto popups = popupsShown();
    ASSERT_EQ (popups.size(), 1u) << "two clicks keep one popup";
    EXPECT_EQ (popups.front()->getBounds(), juce::Rectangle<int> (162, 84, 324, 167));
    EXPECT_EQ (popups.front()->creditsText, juce::String (quillmoor::makerInfo::creditsText));
    EXPECT_EQ (popups.front()->infoText, bar.getInfoText());
    for (const juce::Point<int> p : { juce::Point<int> (170, 90), { 324, 167 }, { 470, 100 }, { 480, 245 } })
        EXPECT_EQ (hitAt (p), popups.front()) << p.toString() << ": in front of every control";

    guitest::savePng (w.createComponentSnapshot (w.getLocalBounds(), true, 2.0f), "window-about");

    // Its texts start an eighth of the window in, x 81: the stripe left of them ends 4 before.
    const auto image = popups.front()->createComponentSnapshot (popups.front()->getLocalBounds(), false);
    const juce::Colour fill (0xdd111111);
    EXPECT_TRUE (colourNear (image.getPixelAt (76, 80), fill.overlaidWith (juce::Colour (0xbbaaaaaa)), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (78, 80), fill, 2));

    moveTo ({ 300, 150 });
    EXPECT_TRUE (popupsShown().empty());
    w.removeChildComponent (&onTop);
}

TEST_F (WindowChrome, BrowserAndSavePanelOpenFromTheStripOverTheEditor)
{
    writePresets();
    processor->presetManager.selectPresetByName ("B");
    auto& w = openEditor();
    auto& toolbar = w.presetsToolbar;
    EXPECT_EQ (toolbar.getBounds(), juce::Rectangle<int> (204, 256, 444, 21));
    EXPECT_EQ (toolbar.presetsPanel.getParentComponent(), &w);
    EXPECT_EQ (toolbar.programPanel.getParentComponent(), &w);
    EXPECT_FALSE (toolbar.presetsPanel.isVisible());
    EXPECT_FALSE (toolbar.programPanel.isVisible());
    EXPECT_EQ (toolbar.nameButton.getButtonText(), "B");

    // The name opens the browser over everything above the strip: knobs, displays and
    // the help box alike.
    clickOn (toolbar.nameButton);
    guitest::finishFades();
    auto& browser = toolbar.presetsPanel;
    ASSERT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 648, 256));
    EXPECT_FALSE (toolbar.saveButton.isEnabled());
    for (const juce::Point<int> p : { juce::Point<int> (36, 66), { 300, 170 }, { 640, 4 }, { 490, 78 }, { 100, 250 } })
        EXPECT_TRUE (isWithin (hitAt (p), browser)) << p.toString();
    EXPECT_TRUE (isWithin (hitAt ({ 300, 266 }), toolbar)) << "the strip stays reachable";
    guitest::savePng (w.createComponentSnapshot (w.getLocalBounds()), "window-browser");

    clickOn (toolbar.nameButton);
    guitest::finishFades();
    EXPECT_FALSE (browser.isVisible());
    EXPECT_TRUE (toolbar.saveButton.isEnabled());
    EXPECT_TRUE (isWithin (hitAt ({ 36, 66 }), *w.knobs[ParamRow::ps1]));

    // "save" opens the save panel over the whole window.
    clickOn (toolbar.saveButton);
    guitest::finishFades();
    auto& savePanel = toolbar.programPanel;
    ASSERT_TRUE (savePanel.isVisible());
    EXPECT_EQ (savePanel.getBounds(), w.getLocalBounds());
    for (const juce::Point<int> p : { juce::Point<int> (36, 66), { 300, 170 }, { 490, 78 }, { 300, 266 }, { 300, 320 } })
        EXPECT_TRUE (isWithin (hitAt (p), savePanel)) << p.toString();
}

TEST_F (WindowChrome, SteppingUndoAndCompareReachTheProcessor)
{
    writePresets();
    processor->presetManager.selectPresetByName ("A");
    auto& w = openEditor();
    auto& toolbar = w.presetsToolbar;
    const auto loads = processor->presetManager.loadCounter.load();

    processorblocks::Player player (*processor);
    auto blockPeak = [&] { return player.blockPeak(); };
    player.holdNote();
    ASSERT_GT (blockPeak(), 1.0e-3f);

    // » and « load through the processor: new values, one silent block.
    clickOn (toolbar.nextButton);
    EXPECT_EQ (toolbar.nameButton.getButtonText(), "B");
    expectValuesOf (1);
    EXPECT_EQ (processor->presetManager.loadCounter.load(), loads + 1);
    EXPECT_EQ (blockPeak(), 0.0f);
    clickOn (toolbar.prevButton);
    clickOn (toolbar.prevButton);
    EXPECT_EQ (toolbar.nameButton.getButtonText(), "C");
    expectValuesOf (2);
    EXPECT_EQ (blockPeak(), 0.0f);

    // Two drags on the window's own knobs are two undo steps.
    auto record = [&] { state().copyState(); guitest::runMessageLoop (50); };
    auto& volume = *w.knobs[ParamRow::volume1];
    auto& pitch = *w.knobs[ParamRow::pt1];
    const float volumeBefore = plainValue ("volume1"), pitchBefore = plainValue ("pt1");
    drag (volume, { 18, 18 }, { 18, 2 });
    record();
    drag (pitch, { 18, 18 }, { 18, 2 });
    record();
    const float volumeAfter = plainValue ("volume1"), pitchAfter = plainValue ("pt1");
    ASSERT_NE (volumeAfter, volumeBefore);
    ASSERT_NE (pitchAfter, pitchBefore);
    EXPECT_TRUE (toolbar.undoButton.isEnabled());
    EXPECT_EQ (toolbar.undoButton.getTooltip(), "2");
    EXPECT_FALSE (toolbar.redoButton.isEnabled());
    EXPECT_EQ (toolbar.compareButton.getButtonText(), "undo all");

    clickOn (toolbar.compareButton);
    record();
    EXPECT_EQ (plainValue ("volume1"), volumeBefore);
    EXPECT_EQ (plainValue ("pt1"), pitchBefore);
    EXPECT_EQ (volume.getValue(), (double) volumeBefore) << "the knob follows";
    EXPECT_EQ (toolbar.compareButton.getButtonText(), "redo all");
    EXPECT_EQ (toolbar.redoButton.getTooltip(), "2");

    clickOn (toolbar.compareButton);
    record();
    EXPECT_EQ (plainValue ("volume1"), volumeAfter);
    EXPECT_EQ (plainValue ("pt1"), pitchAfter);

    clickOn (toolbar.undoButton);
    record();
    EXPECT_EQ (plainValue ("pt1"), pitchBefore);
    EXPECT_EQ (plainValue ("volume1"), volumeAfter);
    clickOn (toolbar.redoButton);
    record();
    EXPECT_EQ (plainValue ("pt1"), pitchAfter);

    // A load clears the history and the controls with it.
    clickOn (toolbar.nextButton);
    guitest::runMessageLoop (50);
    EXPECT_FALSE (toolbar.undoButton.isEnabled());
    EXPECT_FALSE (toolbar.compareButton.isEnabled());
    EXPECT_EQ (toolbar.compareButton.getButtonText(), "original");
}

// The centred buttons draw their box from the "on" text colour, not the button colour.
TEST_F (WindowChrome, SaveChangesReadsInBothSchemes)
{
    for (bool dark : { true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        auto& w = openEditor (dark);
        clickOn (w.presetsToolbar.nameButton);
        guitest::finishFades();
        auto& button = w.presetsToolbar.presetsPanel.saveChangesButton;
        button.setEnabled (true); // as an unsaved edit leaves it

        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 4.0f);
        const auto box = image.getPixelAt (6, image.getHeight() / 2);
        EXPECT_LT (box.getBrightness(), 0.3f) << box.toDisplayString (true);
        int white = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
        EXPECT_GT (white, 50) << "white text on it";
        closeEditor();
    }
}
