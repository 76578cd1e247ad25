#include "tests/gui/PresetGuiFixture.h"
#include "tests/support/ProcessorBlocks.h"

#include "presets/panels/PresetPanelColours.h"
#include "presets/panels/PresetsToolbar.h"
#include "presets/panels/FilterTreeItem.h"
#include "widgets/ColourSchemes.h"
#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

using quillmoor::ClickUndo;
using quillmoor::PresetsToolbar;

// The toolbar as the main window holds it: on the processor's own preset library and undo
// manager, at (204, 256, 444, 21) of the 648 x 334 window, drawn with the centred-buttons
// look-and-feel.
class Toolbar : public PresetGuiFixture
{
protected:
    guitest::EditorFonts editorFonts;
    quillmoor::LookAndFeel_SimplyCenteredTextButtons lookAndFeel;
    std::unique_ptr<PresetsToolbar> toolbar;

    void SetUp() override
    {
        PresetGuiFixture::SetUp();
        lookAndFeel.installColourScheme (quillmoor::lightColourScheme);
    }

    void TearDown() override
    {
        destroyToolbar();
        PresetGuiFixture::TearDown();
    }

    void destroyToolbar()
    {
        if (toolbar == nullptr)
            return;
        for (auto* c : std::initializer_list<juce::Component*> { toolbar.get(), &toolbar->presetsPanel, &toolbar->programPanel })
            c->setLookAndFeel (nullptr);
        toolbar.reset();
    }

    quillmoor::PresetManager& manager() { return processor->presetManager; }

    // Three presets A, B, C apart in a few values, then the toolbar.
    void makeToolbar (int presets = 3)
    {
        for (int i = 0; i < presets; ++i)
        {
            const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + i));
            write (user, name + ".xml", presetText (name, i == 1 ? "Choir" : "Lead", "Q", valuesOf (i)));
        }
        manager().reloadPresets();

        toolbar = std::make_unique<PresetsToolbar> (manager(), &processor->undoManager, processor->pluginState);
        host.addAndMakeVisible (*toolbar);
        toolbar->setBounds (204, 256, 444, 21);
        applyTheme (quillmoor::lightColourScheme);
    }

    // What the main window does on every theme pass.
    void applyTheme (const quillmoor::ColourSchemeWithAccent& scheme)
    {
        lookAndFeel.installColourScheme (scheme);
        toolbar->panelLookAndFeel = &lookAndFeel;
        toolbar->setLookAndFeel (&lookAndFeel);
        toolbar->presetsPanel.setLookAndFeel (&lookAndFeel);
        toolbar->programPanel.setLookAndFeel (&lookAndFeel);
        toolbar->sendLookAndFeelChange();
    }

    static Params valuesOf (int preset)
    {
        return { { "ps1", juce::String (0.1 + 0.2 * preset) }, { "voices", juce::String (2 + preset) },
                 { "os", juce::String (0.05 * (preset + 1)) } };
    }

    void expectValuesOf (int preset)
    {
        for (const auto& [id, text] : valuesOf (preset))
            EXPECT_FLOAT_EQ (plainValue (id), text.getFloatValue()) << id << " of preset " << preset;
    }

    juce::String shownName() { return toolbar->nameButton.getButtonText(); }

    // Undo manager messages come asynchronously.
    void settleUndo() { guitest::runMessageLoop (50); }

    void forgetSelection()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_FALSE (manager().selectedIndex.has_value());
    }
};

TEST_F (Toolbar, StepsWrapThroughTheList)
{
    makeToolbar();
    manager().selectPresetByName ("B");
    EXPECT_EQ (shownName(), "B");
    EXPECT_EQ (toolbar->typeDisplay.getText(), "Choir");

    struct Step { juce::Button* button; const char* name; int index; };
    const Step steps[] = { { &toolbar->prevButton, "A", 0 }, { &toolbar->prevButton, "C", 2 },
                           { &toolbar->nextButton, "A", 0 }, { &toolbar->nextButton, "B", 1 } };
    for (const auto& s : steps)
    {
        click (*s.button);
        EXPECT_EQ (shownName(), s.name);
        EXPECT_EQ (manager().getCurrentPreset()->info.name, s.name);
        EXPECT_EQ (manager().selectedIndex, std::optional<size_t> ((size_t) s.index));
        EXPECT_EQ ((int) manager().getSelectionTree()["index"], s.index);
        expectValuesOf (s.index);
    }
    EXPECT_EQ (toolbar->typeDisplay.getText(), "Choir");

    // Without a selection » loads the first entry and « the last.
    forgetSelection();
    click (toolbar->nextButton);
    EXPECT_EQ (shownName(), "A");
    forgetSelection();
    click (toolbar->prevButton);
    EXPECT_EQ (shownName(), "C");
    EXPECT_EQ (toolbar->typeDisplay.getText(), "Lead");
}

// A state the host restores names itself in the toolbar: the name and type of the preset it
// was saved with, or "[init]" without one. Nothing listed is selected and the state is
// unmodified, also once the message loop has run; an editor opened later shows the same.
TEST_F (Toolbar, AHostRestoreShowsTheRestoredStatesName)
{
    makeToolbar();
    manager().selectPresetByName ("B");
    juce::MemoryBlock savedWithB;
    processor->getStateInformation (savedWithB);

    auto withoutProgram = processor->parameterState.copyState();
    withoutProgram.removeChild (withoutProgram.getChildWithName ("PROGRAM"), nullptr);
    juce::MemoryBlock savedWithoutProgram;
    juce::AudioProcessor::copyXmlToBinary (*withoutProgram.createXml(), savedWithoutProgram);

    // A host's own preset made after turning two knobs of B: B's name, other values.
    setPlainValue ("volume1", 0.3f);
    setPlainValue ("a4tune", 0.5f);
    juce::MemoryBlock savedAfterEdits;
    processor->getStateInformation (savedAfterEdits);

    const struct
    {
        const juce::MemoryBlock& block;
        const char *name, *type;
        bool modified;
    } restores[] = { { savedWithB, "B", "Choir", false }, { savedWithoutProgram, "[init]", "", false },
                     { savedAfterEdits, "B", "Choir", true } };

    for (const auto& r : restores)
    {
        manager().selectPresetByName ("C");
        ASSERT_EQ (shownName(), "C");

        processor->setStateInformation (r.block.getData(), (int) r.block.getSize());
        EXPECT_EQ (shownName(), juce::String (r.name));
        EXPECT_EQ (toolbar->typeDisplay.getText(), juce::String (r.type)) << r.name;
        guitest::runMessageLoop (100);
        EXPECT_EQ (manager().getCurrentPreset(), nullptr) << r.name;
        EXPECT_FALSE (manager().selectedIndex.has_value()) << r.name;
        EXPECT_EQ (manager().isModified(), r.modified) << r.name;
        EXPECT_EQ (toolbar->compareButton.getButtonText(), r.modified ? "modified" : "original") << r.name;
        EXPECT_FALSE (toolbar->compareButton.isEnabled());
    }

    manager().selectPresetByName ("C");
    guitest::runMessageLoop (100);
    EXPECT_EQ (toolbar->compareButton.getButtonText(), "original");

    // A toolbar made after a restore shows the restored name.
    processor->setStateInformation (savedWithoutProgram.getData(), (int) savedWithoutProgram.getSize());

    destroyToolbar();
    toolbar = std::make_unique<PresetsToolbar> (manager(), &processor->undoManager, processor->pluginState);
    EXPECT_EQ (shownName(), "[init]");
}

// Each step loads through the processor: the next preset's values, and the block in which
// it became current is silent while the held note sounds before and after it.
TEST_F (Toolbar, SteppingLoadsThroughTheProcessor)
{
    makeToolbar();
    manager().selectPresetByName ("A");
    processorblocks::Player player (*processor);
    auto blockPeak = [&] { return player.blockPeak(); };
    player.holdNote();
    ASSERT_GT (blockPeak(), 1.0e-3f);

    for (int preset : { 1, 2, 0 })
    {
        click (toolbar->nextButton);
        expectValuesOf (preset);
        EXPECT_EQ (blockPeak(), 0.0f) << "step to preset " << preset;
        float later = 0.0f;
        for (int i = 0; i < 10; ++i)
            later = std::max (later, blockPeak());
        EXPECT_GT (later, 1.0e-3f) << "after the step to preset " << preset;
    }
}

// The browser's type filter narrows the list that « and » step through.
TEST_F (Toolbar, SteppingStaysInsideTheBrowsersFilter)
{
    makeToolbar (5); // A, C, D, E are "Lead"; B is "Choir"
    manager().selectPresetByName ("C");

    auto& browser = toolbar->presetsPanel;
    click (toolbar->nameButton);
    guitest::finishFades();
    ASSERT_TRUE (browser.isVisible());
    auto* types = browser.filterTree.rootItem->getSubItem (0);
    ASSERT_NE (types, nullptr);
    for (int i = 0; i < types->getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<quillmoor::FilterTreeItem*> (types->getSubItem (i)); item != nullptr && item->value == "Lead")
            item->setSelected (true, false);
    ASSERT_EQ (manager().getListedCount(), 4u);
    click (toolbar->nameButton);
    guitest::finishFades();

    juce::StringArray visited;
    for (int i = 0; i < 5; ++i)
    {
        click (toolbar->nextButton);
        visited.add (shownName());
    }
    EXPECT_EQ (visited, juce::StringArray ({ "D", "E", "A", "C", "D" }));
    for (int i = 0; i < 2; ++i)
    {
        click (toolbar->prevButton);
        visited.add (shownName());
    }
    EXPECT_EQ (visited[5], "C");
    EXPECT_EQ (visited[6], "A");

    // The toolbar leaves the list unfiltered when it goes.
    destroyToolbar();
    EXPECT_EQ (manager().getListedCount(), 5u);
}

TEST_F (Toolbar, UndoRedoAndCompare)
{
    makeToolbar();
    manager().selectPresetByName ("A");
    settleUndo();

    auto expectReset = [&] (const char* when)
    {
        EXPECT_FALSE (toolbar->undoButton.isEnabled()) << when;
        EXPECT_FALSE (toolbar->redoButton.isEnabled()) << when;
        EXPECT_FALSE (toolbar->compareButton.isEnabled()) << when;
        EXPECT_EQ (toolbar->compareButton.getButtonText(), "original") << when;
        EXPECT_FALSE (toolbar->compareButton.getToggleState()) << when;
        EXPECT_EQ (toolbar->undoButton.getTooltip(), "Undo") << when;
        EXPECT_EQ (toolbar->redoButton.getTooltip(), "Redo") << when;
    };
    expectReset ("after a load");
    EXPECT_EQ (toolbar->compareButton.getTooltip(), PresetsToolbar::compareTooltip);

    // Two knob drags, as the main window's knobs make them.
    struct Knob { const char* id; juce::Slider slider; std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment; };
    Knob knobs[] = { { "os", {}, {} }, { "midq", {}, {} } };
    int y = 10;
    for (auto& k : knobs)
    {
        k.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        k.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        host.addAndMakeVisible (k.slider);
        k.slider.setBounds (10, y, 300, 20);
        y += 30;
        k.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state(), k.id, k.slider);
    }
    // What the controls offer: the tooltip of an enabled undo or redo button (none: disabled)
    // and the compare button's text.
    auto expectControls = [&] (const char* undoTip, const char* redoTip, const char* compare)
    {
        EXPECT_EQ (toolbar->undoButton.isEnabled(), undoTip != nullptr) << compare;
        EXPECT_TRUE (undoTip == nullptr || toolbar->undoButton.getTooltip() == undoTip) << compare;
        EXPECT_EQ (toolbar->redoButton.isEnabled(), redoTip != nullptr) << compare;
        EXPECT_TRUE (redoTip == nullptr || toolbar->redoButton.getTooltip() == redoTip) << compare;
        EXPECT_EQ (toolbar->compareButton.getButtonText(), compare);
        EXPECT_TRUE (toolbar->compareButton.isEnabled()) << compare;
        EXPECT_TRUE (toolbar->compareButton.getToggleState()) << compare;
    };
    // The parameter state records values on its timer, then the undo manager's messages come.
    auto record = [&] { state().copyState(); settleUndo(); };
    auto press = [&] (juce::Button& b) { click (b); record(); };

    const float osBefore = plainValue ("os"), midqBefore = plainValue ("midq");
    drag (knobs[0].slider, { 50, 10 }, { 201, 10 });
    record();
    drag (knobs[1].slider, { 250, 10 }, { 87, 10 });
    record();
    const float osAfter = plainValue ("os"), midqAfter = plainValue ("midq");
    ASSERT_NE (osAfter, osBefore);
    ASSERT_NE (midqAfter, midqBefore);
    expectControls ("2", nullptr, "undo all");

    // One step back and forth.
    press (toolbar->undoButton);
    EXPECT_EQ (plainValue ("midq"), midqBefore);
    EXPECT_EQ (plainValue ("os"), osAfter);
    expectControls ("1", "1", "undo all");
    press (toolbar->redoButton);
    EXPECT_EQ (plainValue ("midq"), midqAfter);

    // "undo all" is the loaded preset, exactly; "redo all" the edits, exactly.
    press (toolbar->compareButton);
    EXPECT_EQ (plainValue ("os"), osBefore);
    EXPECT_EQ (plainValue ("midq"), midqBefore);
    EXPECT_EQ (knobs[0].slider.getValue(), (double) osBefore);
    expectControls (nullptr, "2", "redo all");

    press (toolbar->compareButton);
    EXPECT_EQ (plainValue ("os"), osAfter);
    EXPECT_EQ (plainValue ("midq"), midqAfter);
    expectControls ("2", nullptr, "undo all");

    // A load clears the history.
    click (toolbar->nextButton);
    settleUndo();
    expectReset ("after stepping");

    // So does a host's restore; nothing from before it comes back.
    drag (knobs[0].slider, { 30, 10 }, { 260, 10 });
    record();
    ASSERT_TRUE (toolbar->undoButton.isEnabled());
    juce::MemoryBlock block;
    {
        PlainSynthAudioProcessor other;
        other.getStateInformation (block);
    }
    processor->setStateInformation (block.getData(), (int) block.getSize());
    const float restored = plainValue ("os");
    settleUndo();
    expectReset ("after a host restore");
    EXPECT_EQ (shownName(), "[init]"); // the restored state's, which no preset made
    click (toolbar->undoButton);
    click (toolbar->compareButton);
    state().copyState();
    EXPECT_EQ (plainValue ("os"), restored);

    for (auto& k : knobs)
        k.attachment.reset();
}

TEST_F (Toolbar, WithoutAnUndoManagerTheUndoControlsStayReset)
{
    makeToolbar();
    destroyToolbar();
    toolbar = std::make_unique<PresetsToolbar> (manager(), nullptr, processor->pluginState);
    host.addAndMakeVisible (*toolbar);
    setPlainValue ("ps1", 0.9f);
    settleUndo();
    for (auto* b : { (juce::Button*) &toolbar->undoButton, (juce::Button*) &toolbar->redoButton, (juce::Button*) &toolbar->compareButton })
        EXPECT_FALSE (b->isEnabled());
    toolbar->undoStep();
    toolbar->undoAllOrRedoAll();
    EXPECT_FLOAT_EQ (plainValue ("ps1"), 0.9f);
}

TEST_F (Toolbar, LayoutOfTheStripAndItsPanels)
{
    makeToolbar();

    // A 300 x 20 strip: m = min(300 - 80, 300 - 237) = 63, slots from x 144.
    toolbar->setBounds (0, 200, 300, 20);
    const std::pair<juce::Component*, juce::Rectangle<int>> strip[] = {
        { &toolbar->typeDisplay, { 1, 4, 78, 12 } },    { &toolbar->nameButton, { 81, 1, 61, 18 } },
        { &toolbar->prevButton, { 144, 1, 26, 18 } },   { &toolbar->nextButton, { 172, 1, 26, 18 } },
        { &toolbar->saveButton, { 200, 1, 34, 18 } },   { &toolbar->undoButton, { 236, 1, 24, 8 } },
        { &toolbar->redoButton, { 262, 1, 24, 8 } },    { &toolbar->compareButton, { 236, 10, 50, 10 } },
    };
    for (const auto& [c, bounds] : strip)
        EXPECT_EQ (c->getBounds(), bounds) << c->getName() << " " << c->getBounds().toString();

    // Too narrow for all: slots are cut from what is left, nothing is negative.
    toolbar->setBounds (0, 200, 150, 20);
    EXPECT_EQ (toolbar->nameButton.getWidth(), 0);
    EXPECT_EQ (toolbar->prevButton.getBounds(), juce::Rectangle<int> (81, 1, 26, 18));
    EXPECT_EQ (toolbar->saveButton.getBounds(), juce::Rectangle<int> (137, 1, 11, 18));
    EXPECT_EQ (toolbar->undoButton.getWidth(), 0);
    EXPECT_EQ (toolbar->compareButton.getWidth(), 0);

    // The panels: the save panel covers the window; the browser lies above a low strip and
    // below a high one.
    struct Case { juce::Rectangle<int> strip, browser; };
    const Case cases[] = {
        { { 204, 256, 444, 21 }, { 0, 0, 648, 256 } },
        { { 204, 20, 444, 21 }, { 0, 41, 648, 293 } },
        { { 0, 0, 648, 21 }, { 0, 21, 648, 300 } }, // 0.9 of the height at most
        { { 204, 120, 444, 21 }, { 0, 141, 648, 193 } },
        { { 204, 121, 444, 21 }, { 0, 0, 648, 121 } },
    };
    for (const auto& c : cases)
    {
        toolbar->setBounds (c.strip);
        EXPECT_EQ (toolbar->programPanel.getBounds(), host.getLocalBounds());
        EXPECT_EQ (toolbar->presetsPanel.getBounds(), c.browser) << c.strip.toString();
    }
    host.setSize (500, 300);
    EXPECT_EQ (toolbar->programPanel.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (toolbar->presetsPanel.getBounds(), juce::Rectangle<int> (0, 0, 500, 121));
    EXPECT_EQ (toolbar->presetsPanel.getParentComponent(), &host);
    EXPECT_EQ (toolbar->programPanel.getParentComponent(), &host);
    EXPECT_FALSE (toolbar->presetsPanel.isVisible());
    EXPECT_FALSE (toolbar->programPanel.isVisible());
}

TEST_F (Toolbar, TheBrowserAndTheSavePanelOpenFromTheStrip)
{
    makeToolbar();
    manager().selectPresetByName ("A");

    click (toolbar->nameButton);
    guitest::finishFades();
    EXPECT_TRUE (toolbar->presetsPanel.isShowing());
    EXPECT_FALSE (toolbar->saveButton.isEnabled());
    click (toolbar->saveButton); // disabled: nothing opens
    EXPECT_FALSE (toolbar->programPanel.isVisible());
    click (toolbar->nameButton);
    guitest::finishFades();
    EXPECT_FALSE (toolbar->presetsPanel.isVisible());
    EXPECT_TRUE (toolbar->saveButton.isEnabled());

    click (toolbar->saveButton);
    guitest::finishFades();
    EXPECT_TRUE (toolbar->programPanel.isShowing());
    EXPECT_EQ (findRow (toolbar->programPanel, "Name") != nullptr, true);
    click (toolbar->saveButton);
    guitest::finishFades();
    EXPECT_FALSE (toolbar->programPanel.isVisible());

    // Saving from the panel shows the new preset in the strip.
    setPlainValue ("ps1", 0.95f);
    click (toolbar->saveButton);
    guitest::finishFades();
    typeInto (*findRow (toolbar->programPanel, "Name"), "Night");
    typeInto (*findRow (toolbar->programPanel, "Type [new or existing]"), "Pad");
    click (toolbar->programPanel.getSaveNewButton());
    guitest::finishFades();
    EXPECT_EQ (shownName(), "Night");
    EXPECT_EQ (toolbar->typeDisplay.getText(), "Pad");
    EXPECT_TRUE (user.getChildFile ("Night.xml").existsAsFile());
}

TEST_F (Toolbar, ColoursAndDrawingInBothSchemes)
{
    makeToolbar();
    manager().selectPresetByName ("B");

    for (auto [scheme, name] : { std::pair { &quillmoor::darkColourScheme, "dark" }, std::pair { &quillmoor::lightColourScheme, "light" } })
    {
        applyTheme (*scheme);

        const auto buttonColour = lookAndFeel.findColour (juce::Label::textColourId).contrasting (0.9f).withAlpha ((juce::uint8) 0xe6);
        for (auto* b : { &toolbar->nameButton, &toolbar->nextButton, &toolbar->prevButton, &toolbar->saveButton, &toolbar->compareButton })
            EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), buttonColour) << name;
        EXPECT_EQ (toolbar->typeDisplay.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
        // The panels, children of the window, follow the switch too.
        auto* nameText = findChild<juce::Label> (*findRow (toolbar->programPanel, "Name"));
        EXPECT_EQ (nameText->findColour (juce::Label::textColourId), lookAndFeel.findColour (juce::TextPropertyComponent::textColourId)) << name;
        EXPECT_EQ (toolbar->presetsPanel.unsavedChangesLabel.findColour (juce::Label::textColourId),
                   lookAndFeel.findColour (quillmoor::pendingEditTextColourId)) << name;
        EXPECT_EQ (toolbar->undoButton.getIcon().getFill().colour,
                   lookAndFeel.findColour (juce::TextButton::textColourOffId).withAlpha (1.0f)) << name;

        const auto image = guitest::snapshot (*toolbar);
        // To look at: three times the size, over the window's background as in the editor.
        juce::Image enlarged (juce::Image::ARGB, toolbar->getWidth() * 3, toolbar->getHeight() * 3, true);
        {
            juce::Graphics g (enlarged);
            g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
            g.addTransform (juce::AffineTransform::scale (3.0f));
            toolbar->paintEntireComponent (g, true);
        }
        guitest::savePng (enlarged, juce::String ("toolbar-") + name);
        const auto frame = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f).darker (0.9f);
        EXPECT_EQ (image.getPixelAt (0, 10).getARGB(), frame.getARGB()) << name;
        EXPECT_EQ (image.getPixelAt (300, 20).getARGB(), frame.getARGB()) << name;

        // The undo buttons' own background.
        const auto b = toolbar->undoButton.getBounds();
        EXPECT_TRUE (colourNear (image.getPixelAt (b.getX(), b.getY()), lookAndFeel.findColour (juce::TextButton::buttonColourId), 2))
            << name;

        // The badge of "Choir" fills the square at the left of the type display.
        const auto d = toolbar->typeDisplay.getBounds();
        int badgePixels = 0;
        const auto behind = image.getPixelAt (d.getX() + d.getHeight() / 2, 1);
        for (int x = 0; x < d.getHeight(); ++x)
            for (int yy = 0; yy < d.getHeight(); ++yy)
                badgePixels += image.getPixelAt (d.getX() + x, d.getY() + yy) != behind ? 1 : 0;
        EXPECT_GT (badgePixels, d.getHeight()) << name;

        // The window with the save panel open.
        toolbar->programPanel.toggleVisibility();
        guitest::finishFades();
        guitest::savePng (guitest::snapshot (host), juce::String ("toolbar-save-panel-") + name);
        toolbar->programPanel.toggleVisibility();
        guitest::finishFades();
    }

    // Highlighted undo buttons lean towards red.
    juce::Image plain (juce::Image::ARGB, 24, 10, true), lit (juce::Image::ARGB, 24, 10, true);
    {
        juce::Graphics g (plain);
        toolbar->undoButton.paintButton (g, false, false);
    }
    {
        juce::Graphics g (lit);
        toolbar->undoButton.paintButton (g, true, false);
    }
    const auto base = lookAndFeel.findColour (juce::TextButton::buttonColourId);
    EXPECT_TRUE (colourNear (plain.getPixelAt (3, 3), base));
    EXPECT_TRUE (colourNear (lit.getPixelAt (3, 3), base.interpolatedWith (juce::Colours::red, 0.2f), 3));
}

TEST_F (Toolbar, UndoAndRedoIcons)
{
    const auto undo = ClickUndo::makeIconPath (true);
    const auto redo = ClickUndo::makeIconPath (false);
    EXPECT_TRUE (undo.isUsingNonZeroWinding());

    // On the band, the arc and the arrowhead; not in the arc's hollow or the empty corners.
    struct Point { float x, y; bool inUndo; };
    const Point points[] = {
        { 11.0f, 17.0f, true }, { 20.0f, 12.0f, true }, { 10.0f, 7.0f, true }, { 3.6f, 7.0f, true },
        { 6.0f, 4.9f, true }, { 6.0f, 9.1f, true }, { 15.0f, 12.0f, false }, { 5.0f, 17.0f, false },
        { 22.0f, 3.0f, false }, { 12.0f, 12.0f, false },
    };
    for (const auto& p : points)
    {
        EXPECT_EQ (undo.contains (p.x, p.y), p.inUndo) << p.x << "," << p.y;
        EXPECT_EQ (redo.contains (24.0f - p.x, p.y), p.inUndo) << "mirrored " << p.x << "," << p.y;
    }

    // The outline's extremes: the rounded ends and the arc's outer radius, 0.75 out.
    const Point edges[] = {
        { 2.55f, 7.0f, true }, { 2.35f, 7.0f, false },     // the tip
        { 20.7f, 12.0f, true }, { 20.85f, 12.0f, false },  // the arc
        { 7.5f, 2.85f, true }, { 7.5f, 2.65f, false },     // the upper stroke's end
        { 11.0f, 17.7f, true }, { 11.0f, 17.85f, false },  // the band's lower edge
        { 7.3f, 17.0f, true }, { 7.15f, 17.0f, false },    // the band's start
    };
    for (const auto& p : edges)
        EXPECT_EQ (undo.contains (p.x, p.y), p.inUndo) << p.x << "," << p.y;

    ClickUndo button ({}, true);
    button.setSize (26, 10);
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (0.5f, 0.5f, 25.0f, 9.0f));
    button.setSize (0, 0);
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (0.5f, 0.5f, 0.0f, 0.0f));
}
