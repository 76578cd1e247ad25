/*
 * Tests the preset program panel, which the fixture mounts as a hidden child of the host window
 * and drives through clicks, typing and menu choices. Each test writes preset XML files into the
 * user or factory folder and builds a PresetManager from them. It then builds a ProgramPanel bound
 * to that manager, opens it, and checks its rows, its message and its buttons against the
 * manager's state and the files on disk. The panel holds a reference to the manager, so every
 * panel is destroyed before the manager it was built on.
 */
#include "tests/gui/PresetGuiFixture.h"

#include "presets/panels/ProgramPanel.h"
#include "widgets/ColourSchemes.h"
#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

using quillmoor::PresetManager;
using quillmoor::ProgramPanel;

// Fixture holding one manager and one panel per test, styled by a shared look-and-feel whose
// colour scheme starts out light.
class SavePanel : public PresetGuiFixture
{
protected:
    guitest::EditorFonts editorFonts;
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<ProgramPanel> panel;
    // Declared last, so it is destroyed first; the panel must drop its pointer to it before then,
    // which TearDown does.
    quillmoor::LookAndFeel_SimplyCenteredTextButtons lookAndFeel;

    void SetUp() override
    {
        PresetGuiFixture::SetUp();
        lookAndFeel.installColourScheme (quillmoor::lightColourScheme);
    }

    // Detaches the look-and-feel, then destroys the panel before the manager, because the panel
    // was built on a reference to the manager.
    void TearDown() override
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);
        panel.reset();
        manager.reset();
        PresetGuiFixture::TearDown();
    }

    // The panel as the toolbar places it: a hidden child covering the window.
    void makePanel()
    {
        // Needs manager to be set; callers run makeManager first.
        panel = std::make_unique<ProgramPanel> (*manager);
        panel->setLookAndFeel (&lookAndFeel);
        // addChildComponent leaves the panel invisible, so show() can assert it starts hidden and
        // toggle it on.
        host.addChildComponent (*panel);
        panel->setBounds (host.getLocalBounds());
    }

    // Opens the panel through its own toggle and runs the fade to completion so that visibility
    // checks see the end state.
    void show()
    {
        ASSERT_FALSE (panel->isVisible());
        panel->toggleVisibility();
        guitest::finishFades();
        ASSERT_TRUE (panel->isShowing());
    }

    // Looks a row up by its label; a missing row is reported as a test failure naming the row.
    juce::PropertyComponent& row (const juce::String& name)
    {
        auto* r = findRow (*panel, name);
        EXPECT_NE (r, nullptr) << name;
        return *r;
    }

    // The reference dynamic_cast throws std::bad_cast if the named row is not a text row.
    juce::String rowText (const juce::String& name)
    {
        return dynamic_cast<juce::TextPropertyComponent&> (row (name)).getText();
    }

    juce::String message() { return panel->getMessageLabel().getText(); }
    bool updateEnabled() { return panel->getUpdateButton().isEnabled(); }
    bool saveNewEnabled() { return panel->getSaveNewButton().isEnabled(); }

    // Returns "none" when no preset is current, so comparisons with a name fail readably instead
    // of dereferencing null.
    juce::String currentName() { return manager->getCurrentPreset() != nullptr ? manager->getCurrentPreset()->info.name : "none"; }
};

TEST_F (SavePanel, ButtonsFollowTheLoadedStateAndTheNameChecks)
{
    // Two user presets; only "Lead" has an author and notes, so each row of the loaded preset can
    // be checked.
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", {}, "bright"));
    write (user, "pad.xml", presetText ("Pad", "Pad"));
    manager = makeManager();
    manager->selectPresetByName ("Lead");
    makePanel();

    // Right after a load: rows from the preset, nothing to save, the help text.
    show();
    EXPECT_EQ (rowText ("Name"), "Lead");
    EXPECT_EQ (rowText ("Type [new or existing]"), "Lead");
    EXPECT_EQ (rowText ("Author"), "Me");
    EXPECT_EQ (rowText ("Notes"), "bright");
    // Right after a load nothing differs from the file, so neither save action is offered.
    EXPECT_FALSE (updateEnabled());
    EXPECT_FALSE (saveNewEnabled());
    EXPECT_EQ (message(), ProgramPanel::helpText);

    click (panel->getCloseButton());
    guitest::finishFades();
    EXPECT_FALSE (panel->isVisible());

    // After a change "update" is offered; "save new" waits for a new name.
    setPlainValue ("voices", 5.0f);
    show();
    EXPECT_TRUE (updateEnabled());
    EXPECT_FALSE (saveNewEnabled());

    // typed is what goes into the Name row, shown is the text after trimming, and free tells
    // whether the name is unused. Example: "a/b:c" is kept as the name, but '/' and ':' are
    // dropped from the file name, which gives "abc". An empty name falls back to the file name
    // "saved preset".
    struct Case { const char* typed; const char* shown; bool free; const char* message; };
    const Case cases[] = {
        { "My Choir", "My Choir", true, "Filename for save new will be: My Choir" },
        { "   Spaced  out \t", "Spaced  out", true, "Filename for save new will be: Spaced  out" },
        { "a/b:c", "a/b:c", true, "Filename for save new will be: abc" },
        { "Pad", "Pad", false, "Another preset already has this name" },
        { "Lead", "Lead", false, "Another preset already has this name" }, // the current one too
        { "pad", "pad", true, "Filename for save new will be: pad" },      // names are case-sensitive
        { "", "", true, "Filename for save new will be: saved preset" },
    };

    for (const auto& c : cases)
    {
        typeInto (row ("Name"), c.typed);
        EXPECT_EQ (rowText ("Name"), c.shown) << c.typed;
        EXPECT_EQ (panel->getInfo().name, c.shown) << c.typed;
        EXPECT_EQ (message(), c.message) << c.typed;
        EXPECT_EQ (saveNewEnabled(), c.free) << c.typed;
        // A taken name disables "update" as well as "save new", so both buttons follow free.
        EXPECT_EQ (updateEnabled(), c.free) << c.typed;
    }

    // Other rows are trimmed too and keep the name check's verdict.
    typeInto (row ("Name"), "Pad");
    typeInto (row ("Author"), "  You ");
    EXPECT_EQ (rowText ("Author"), "You");
    EXPECT_FALSE (updateEnabled());
    EXPECT_FALSE (saveNewEnabled());
    // Typing only edits the panel's info; the manager still has "Lead" current.
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "Lead"); // nothing written or loaded
}

TEST_F (SavePanel, SaveNewWritesIntoTheUserFolderAndMakesItCurrent)
{
    // The original file stores voices 7; the last check confirms that saving under new names never
    // rewrote it.
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    manager = makeManager();
    manager->selectPresetByName ("Lead");
    makePanel();

    // foreignFile, when set, is written first and holds a preset named "Foreign". Its file name
    // then collides with the new name, so "Second" goes to "Second(2).xml".
    struct Case { const char* name; const char* foreignFile; const char* expectedFile; float voices; };
    const Case cases[] = {
        { "My Choir", nullptr, "My Choir.xml", 5.0f },
        // The file name is taken by a preset of another name: the bracketed form.
        { "Second", "Second.xml", "Second(2).xml", 3.0f },
    };

    for (const auto& c : cases)
    {
        if (c.foreignFile != nullptr)
        {
            write (user, c.foreignFile, presetText ("Foreign"));
            // Reloading makes the manager list the foreign file before the name checks run.
            manager->reloadPresets();
        }

        setPlainValue ("voices", c.voices);
        show();
        typeInto (row ("Name"), c.name);
        typeInto (row ("Type [new or existing]"), "Choir");
        ASSERT_TRUE (saveNewEnabled()) << c.name;
        click (panel->getSaveNewButton());
        guitest::finishFades();

        const auto file = user.getChildFile (c.expectedFile);
        ASSERT_TRUE (file.existsAsFile()) << c.expectedFile;
        const auto saved = juce::parseXML (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getChildByName ("PROGRAM")->getStringAttribute ("NAME"), c.name);
        EXPECT_EQ (saved->getChildByName ("PROGRAM")->getStringAttribute ("TYPE"), "Choir");
        // The saved file holds the live parameter value, 5 or 3, not the 7 from the original
        // preset.
        EXPECT_EQ (saved->getChildByAttribute ("id", "voices")->getDoubleAttribute ("value"), c.voices);

        EXPECT_FALSE (panel->isVisible()) << c.name;
        EXPECT_EQ (currentName(), c.name);
        EXPECT_EQ (manager->getCurrentFile(), file.getFullPathName());
        EXPECT_FALSE (manager->isModified());
        // After a save the preset is current and unmodified, and the undo history holds nothing to
        // undo.
        EXPECT_FALSE (processor->undoManager.canUndo());
        EXPECT_FLOAT_EQ (plainValue ("voices"), c.voices);
        EXPECT_TRUE (manager->getTypes().count ("Choir") > 0);
        EXPECT_FALSE (updateEnabled());
        EXPECT_FALSE (saveNewEnabled());
        EXPECT_TRUE (message().isEmpty());
    }

    // The original preset is untouched.
    EXPECT_TRUE (user.getChildFile ("lead.xml").loadFileAsString().contains ("value=\"7\""));
}

TEST_F (SavePanel, TypeRowOffersTheListedTypes)
{
    // types holds one type per written preset, and menu is the expected choices list: the types
    // sorted, with duplicates merged and the empty type first. choice is a 1-based menu item id,
    // so 2 picks the second entry, "Choir".
    struct Case { juce::StringArray types; juce::StringArray menu; int choice; const char* chosen; };
    const Case cases[] = {
        { { "Lead", "Pad", "Choir", "" }, { "", "Choir", "Lead", "Pad" }, 2, "Choir" },
        { { "Pad" }, { "Pad" }, 1, "Pad" },
    };

    for (const auto& c : cases)
    {
        // Clears the user folder so each case lists only its own presets.
        user.deleteRecursively();
        for (int i = 0; i < c.types.size(); ++i)
            write (user, "p" + juce::String (i) + ".xml", presetText ("P" + juce::String (i), c.types[i]));
        // The old panel refers to the manager about to be replaced, so it goes first.
        panel.reset();
        manager = makeManager();
        manager->selectPresetByName ("P0");
        makePanel();
        show();

        auto* typeRow = panel->getTypeRow();
        ASSERT_NE (typeRow, nullptr);
        rightClick (*typeRow);
        // dismissAllActiveMenus returns true only if a menu was open, which shows the right click
        // opened one.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu on the Type row";
        guitest::runMessageLoop();
        EXPECT_EQ (typeRow->getChoices(), c.menu);
        EXPECT_EQ (typeRow->getMenu().getNumItems(), c.menu.size());

        // Choosing counts as typing: the checks run ("update" is offered for the preset's file).
        ASSERT_FALSE (updateEnabled());
        // With P0 loaded and unmodified, choosing a type is what enables "update".
        typeRow->menuItemChosen (c.choice);
        EXPECT_EQ (typeRow->getText(), c.chosen);
        EXPECT_EQ (panel->getInfo().type, c.chosen);
        EXPECT_TRUE (updateEnabled());

        // A dismissed menu changes nothing.
        typeRow->menuItemChosen (0);
        // Item id 0 is how a dismissed menu reports, and it leaves the text unchanged.
        EXPECT_EQ (typeRow->getText(), c.chosen);
    }

    // No menu on the other rows, nor on the Type row while it is being typed into.
    for (auto* name : { "Name", "Author", "Notes" })
    {
        rightClick (row (name));
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << name;
    }
    // (A right click there goes to the text editor's own menu, so the row is asked directly.)
    auto* label = findChild<juce::Label> (*panel->getTypeRow());
    // With the label's editor open, the row is asked for its menu directly; no menu must appear
    // while typing is in progress.
    label->showEditor();
    panel->getTypeRow()->showChoicesMenu();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    label->hideEditor (true);
}

TEST_F (SavePanel, UpdateOnAFactoryPresetWritesAUserCopy)
{
    // The factory preset sits in a subfolder; its user copy is expected flat in the user folder
    // under the same file name.
    write (factory, "Choirs/pad.xml", presetText ("Pad", "Pad", "Q", { { "voices", "8" } }));
    write (factory, "air.xml", presetText ("Air", "Breath", "Q"));
    manager = makeManager();
    manager->selectPresetByName ("Pad");
    makePanel();

    setPlainValue ("voices", 4.0f);
    show();
    ASSERT_TRUE (updateEnabled());
    typeInto (row ("Notes"), "mine now");
    // Pressing "update" on a factory preset writes the copy to the user folder and leaves the
    // factory file with voices 8.
    click (panel->getUpdateButton());
    guitest::finishFades();

    const auto copy = user.getChildFile ("pad.xml");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (copy.loadFileAsString().contains ("id=\"voices\" value=\"4\""));
    EXPECT_TRUE (factory.getChildFile ("Choirs/pad.xml").loadFileAsString().contains ("value=\"8\""));
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (currentName(), "Pad");
    EXPECT_TRUE (manager->getCurrentPreset()->hasOwnFile());
    EXPECT_EQ (manager->getCurrentPreset()->info.notes, "mine now");

    // From now on the user copy is listed instead of the factory preset.
    manager->reloadPresets();
    // After a reload "Pad" appears once, as the user copy that carries the new notes.
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Air", "Pad" }));
    for (auto* p : manager->getPresetList())
    {
        if (p->info.name == "Pad")
        {
            EXPECT_EQ (p->info.notes, "mine now");
        }
    }
}

// Nothing is written: the panel stays open and says why, the live state keeps its edits.
TEST_F (SavePanel, WriteFailuresKeepThePanelOpenAndTheStateUnsaved)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    manager = makeManager();
    manager->selectPresetByName ("Lead");
    makePanel();
    setPlainValue ("voices", 5.0f);
    show();
    // Snapshots of the folder and of the load count prove that a failed press neither writes nor
    // loads anything.
    const auto before = contentsOf (user);
    const auto loads = manager->loadCounter.load();

    auto expectUnsaved = [&] (const char* what)
    {
        EXPECT_TRUE (panel->isVisible()) << what;
        EXPECT_TRUE (message().startsWith ("There is no permission to write in the preset folder, nothing was saved")) << what << ": " << message();
        EXPECT_EQ (contentsOf (user), before) << what;
        EXPECT_EQ (currentName(), "Lead") << what;
        EXPECT_TRUE (manager->isModified()) << what;
        EXPECT_TRUE (manager->getSnapshot().modified) << what;
        EXPECT_EQ (manager->loadCounter.load(), loads) << what;
        EXPECT_FLOAT_EQ (plainValue ("voices"), 5.0f) << what;
    };

    {
        // The folder is read-only only while this block runs; leaving it makes the folder writable
        // again.
        ReadOnlyFolder readOnly (user);
        ASSERT_FALSE (readOnly.writable());

        click (panel->getUpdateButton());
        expectUnsaved ("update");
        EXPECT_TRUE (message().contains (user.getChildFile ("lead.xml").getFullPathName()));
        // Both failures leave their button enabled, so the same press can be repeated once writing
        // works.
        EXPECT_TRUE (updateEnabled()); // the user may try again

        typeInto (row ("Name"), "Fresh");
        click (panel->getSaveNewButton());
        expectUnsaved ("save new");
        EXPECT_TRUE (message().contains (user.getChildFile ("Fresh.xml").getFullPathName()));
        EXPECT_TRUE (saveNewEnabled());
    }

    // Writable again: the same press saves.
    click (panel->getSaveNewButton());
    // Writable again, the same press with the name "Fresh" still typed saves and loads it.
    guitest::finishFades();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_TRUE (user.getChildFile ("Fresh.xml").existsAsFile());
    EXPECT_EQ (currentName(), "Fresh");
}

// A state from the host has no file: "save new" is offered unless its name is listed, and
// without a name edit the file is named after the preset.
TEST_F (SavePanel, RestoredStateIsSavedUnderItsOwnName)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    manager = makeManager();
    manager->selectPresetByName ("Lead");
    makePanel();

    auto restore = [&] (const juce::String& name)
    {
        // The restored state copies the live state, carries a preset name and sets voices to 2,
        // which the saved file must contain.
        auto restored = PresetManager::writeInfoToState ({ name, "", "", "" }, state().copyState());
        restored.getChildWithProperty ("id", "voices").setProperty ("value", 2.0, nullptr);
        state().replaceState (restored);
        manager->adoptRestoredState (restored);
    };

    // A restored name that matches a listed preset gives neither "save new" nor "update", since
    // the state has no file.
    restore ("Lead");
    show();
    EXPECT_FALSE (updateEnabled());
    EXPECT_FALSE (saveNewEnabled());
    click (panel->getCloseButton());
    guitest::finishFades();

    restore ("From Host");
    show();
    EXPECT_EQ (rowText ("Name"), "From Host");
    EXPECT_FALSE (updateEnabled());
    ASSERT_TRUE (saveNewEnabled());
    // Without a name edit the file is named after the restored preset: "From Host.xml".
    click (panel->getSaveNewButton());
    guitest::finishFades();
    const auto file = user.getChildFile ("From Host.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("id=\"voices\" value=\"2\""));
    EXPECT_EQ (currentName(), "From Host");
    EXPECT_TRUE (user.getChildFile ("lead.xml").loadFileAsString().contains ("value=\"7\""));
}

TEST_F (SavePanel, LayoutAndBackground)
{
    manager = makeManager();
    makePanel();

    // properties is the bounds of the rows; the message label sits directly below them with the
    // same size. Rows take min(128, height - 20), so 100 gives 80 and 15 gives 0. Buttons are 70
    // wide and start 85 apart; the row is centred on a width of 225, so for 300 the first button
    // starts at (300 - 225) / 2 = 37. In the narrow case the close button is cut to 200 - 170 =
    // 30.
    struct Case { int w, h; juce::Rectangle<int> properties, update, saveNew, close; };
    const Case cases[] = {
        // Four rows of 32; buttons centred: (648 - 225) / 2 = 211.
        { 648, 334, { 0, 0, 648, 128 }, { 211, 314, 70, 20 }, { 296, 314, 70, 20 }, { 381, 314, 70, 20 } },
        // Narrow: no margin, the last button gets what is left.
        { 200, 100, { 0, 0, 200, 80 }, { 0, 80, 70, 20 }, { 85, 80, 70, 20 }, { 170, 80, 30, 20 } },
        // Short: the rows get what the button row leaves; buttons as high as the panel.
        { 300, 15, { 0, 0, 300, 0 }, { 37, 0, 70, 15 }, { 122, 0, 70, 15 }, { 207, 0, 70, 15 } },
    };

    for (const auto& c : cases)
    {
        // setSize alone re-lays out the panel; each case reads the bounds straight back.
        panel->setSize (c.w, c.h);
        EXPECT_EQ (panel->getProperties().getBounds(), c.properties) << c.w;
        EXPECT_EQ (panel->getMessageLabel().getBounds(), c.properties.translated (0, c.properties.getHeight())) << c.w;
        EXPECT_EQ (panel->getUpdateButton().getBounds(), c.update) << c.w;
        EXPECT_EQ (panel->getSaveNewButton().getBounds(), c.saveNew) << c.w;
        EXPECT_EQ (panel->getCloseButton().getBounds(), c.close) << c.w;
    }

    panel->setBounds (host.getLocalBounds());
    show();
    for (auto [scheme, name] : { std::pair { &quillmoor::darkColourScheme, "dark" }, std::pair { &quillmoor::lightColourScheme, "light" } })
    {
        lookAndFeel.installColourScheme (*scheme);
        // Sent so that the panel repaints with the newly installed scheme before the snapshot.
        panel->sendLookAndFeelChange();
        const auto image = guitest::snapshot (*panel);
        guitest::savePng (image, juce::String ("save-panel-") + name);
        // The panel's background is the window background darkened by 0.1 and hue-rotated by 0.9,
        // and the two probed pixels must match it exactly.
        const auto expected = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f).withRotatedHue (0.9f);
        // Between the message area and the buttons nothing but the background.
        EXPECT_EQ (image.getPixelAt (5, 290).getARGB(), expected.getARGB()) << name;
        EXPECT_EQ (image.getPixelAt (640, 300).getARGB(), expected.getARGB()) << name;
    }
}

// "update" of a preset whose file another program replaced, or that was deleted, writes
// nothing and says why; the panel stays open with the edits.
TEST_F (SavePanel, UpdateOfAFileThatIsNoLongerThePresetSaysSo)
{
    struct Case
    {
        const char* what;
        const char* replacement; // null: deleted
        const char* says;
    };
    // Each case builds its own manager and panel, then changes the file behind the loaded preset:
    // replaced by unrelated XML, or deleted.
    for (const Case c : { Case { "replaced", "<config><entry/></config>", "no longer holds this preset" },
                          Case { "deleted", nullptr, "no longer there" } })
    {
        SCOPED_TRACE (c.what);
        const auto file = write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
        manager = makeManager();
        manager->selectPresetByName ("Lead");
        makePanel();
        setPlainValue ("voices", 5.0f);
        show();

        if (c.replacement != nullptr)
            write (user, "lead.xml", c.replacement);
        else
            file.deleteFile();
        // Taken after the change, so the folder check shows "update" wrote nothing on top of it.
        const auto before = contentsOf (user);

        click (panel->getUpdateButton());
        EXPECT_TRUE (panel->isVisible());
        EXPECT_TRUE (message().contains (c.says)) << message();
        EXPECT_TRUE (message().contains (file.getFullPathName()));
        EXPECT_EQ (contentsOf (user), before);
        EXPECT_FLOAT_EQ (plainValue ("voices"), 5.0f);

        // Released per case, before the next case replaces the manager the panel refers to.
        panel->setLookAndFeel (nullptr);
        panel.reset();
        // Removes the file so the next case starts from an empty user folder.
        file.deleteFile();
    }
}
