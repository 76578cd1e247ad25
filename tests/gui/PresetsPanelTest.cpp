/*
 * Tests the preset browser panel on four user presets: the top-row layout and painting, hiding by
 * Escape, by clicks or by the close button together with its help overlay, filters picked in the
 * filter tree, the bulk save of pending table edits with the rescan and filter restore that follow
 * it, reports of presets that cannot be written, revealing the current preset or the user folder,
 * and the autoload toggle. The fixture swaps revealInFileManager for a recorder that returns
 * success, so no file manager is started unless a test puts the real revealer back. open() expects
 * a hidden panel, toggles it, finishes fades and drains messages before asserting that it shows.
 * Unfiltered rows run Alpha, Beta, Delta, Gamma.
 */
#include "presets/panels/PresetsPanel.h"
#include "tests/gui/BrowserTestKit.h"

using quillmoor::FilterTreeItem;
using quillmoor::PresetsMetadataTable;
using quillmoor::PresetsPanel;

class Browser : public BrowserFixture
{
protected:
    std::unique_ptr<PresetsPanel> panel;
    // The files handed to the reveal hook, in the order of the clicks.
    std::vector<juce::File> revealed;

    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset ("a.xml", "Alpha", "Pad", "Ann");
        writePreset ("b.xml", "Beta", "Choir", "Bob");
        writePreset ("c.xml", "Gamma", "Lead", "Ann");
        writePreset ("d.xml", "Delta", "Pad", "Bob");
        manager().reloadPresets();
        panel = makePanel();
        showInWindow (*panel, { 0, 0, 648, 300 });
        // Each test starts with the browser open.
        open();
    }

    void TearDown() override
    {
        panel.reset();
        BrowserFixture::TearDown();
    }

    // Each panel, including ones built again within a test, gets the recording reveal hook;
    // returning true reports that a file manager started.
    std::unique_ptr<PresetsPanel> makePanel()
    {
        auto p = std::make_unique<PresetsPanel> (manager(), processor->pluginState);
        p->revealInFileManager = [this] (const juce::File& f) { revealed.push_back (f); return true; };
        return p;
    }

    void open()
    {
        ASSERT_FALSE (panel->isVisible());
        panel->toggleVisibility();
        guitest::finishFades();
        drainMessages();
        ASSERT_TRUE (panel->isVisible());
    }

    // Filter tree category 0 holds types and 1 holds authors; both helpers return nullptr when
    // there is no entry for the value.
    FilterTreeItem* type (const juce::String& value) { return filterItem (panel->filterTree, 0, value); }
    FilterTreeItem* author (const juce::String& value) { return filterItem (panel->filterTree, 1, value); }

    // Names of the table's rows in row order, which is the manager's current list.
    juce::StringArray listed() { return names (panel->metadataTable.rows); }

    // -1 when the name is not listed.
    int rowOf (const juce::String& name) { return listed().indexOf (name); }

    // Reads from the manager's user preset folder; a missing file reads as an empty string.
    static juce::String fileText (const juce::String& file)
    {
        return quillmoor::PresetManager::getUserPresetFolder().getChildFile (file).loadFileAsString();
    }
};

TEST_F (Browser, TopRowLayout)
{
    panel->setBounds (0, 0, 648, 256);
    // Truncated to int: 0.04 x 256 = 10.24 gives 10, and the buttons and the unsaved label take
    // this height.
    EXPECT_EQ (panel->headerHeight, 10); // 0.04 x 256 = 10.24
    EXPECT_FLOAT_EQ (panel->unsavedChangesLabel.getFont().getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (panel->titleLabel.getFont().getHeight(), 14.4f) << "set once, at construction";

    for (auto* c : std::initializer_list<juce::Component*> { &panel->saveChangesButton, &panel->closeButton, &panel->helpButton,
                                                              &panel->autoloadToggle, &panel->revealFolderButton })
    {
        EXPECT_EQ (c->getY(), 0);
        EXPECT_EQ (c->getHeight(), 10);
    }

    // Save sits at the 2 px margin, with the unsaved label 4 px after it; on the right, close ends
    // 2 px before 648, and help, autoload and reveal follow leftward with 4 px gaps plus 2 more
    // before autoload.
    EXPECT_EQ (panel->saveChangesButton.getX(), 2);
    EXPECT_EQ (panel->unsavedChangesLabel.getX(), panel->saveChangesButton.getRight() + 4);
    EXPECT_EQ (panel->closeButton.getRight(), 646);
    EXPECT_EQ (panel->helpButton.getRight() + 4, panel->closeButton.getX());
    EXPECT_EQ (panel->autoloadToggle.getRight() + 4, panel->helpButton.getX());
    EXPECT_EQ (panel->revealFolderButton.getRight() + 4, panel->autoloadToggle.getX() - 2);
    EXPECT_GT (panel->revealFolderButton.getX(), panel->unsavedChangesLabel.getRight());
    // The title takes the middle third: 648 / 3 = 216 for both x and width.
    EXPECT_EQ (panel->titleLabel.getBounds(), juce::Rectangle<int> (216, -1, 216, 12));

    // Left column: x 2, width 125, the tree from the header at 10 down to 256 - 14 = 242, then the
    // 14 px clear button; the table starts at 2 + 125 + 2 = 129 and takes the remaining 519 px and
    // 246 rows of height.
    EXPECT_EQ (panel->filterTree.getBounds(), juce::Rectangle<int> (2, 10, 125, 232));
    EXPECT_EQ (panel->clearFiltersButton.getBounds(), juce::Rectangle<int> (2, 242, 125, 14));
    EXPECT_EQ (panel->metadataTable.getBounds(), juce::Rectangle<int> (129, 10, 519, 246));
    EXPECT_EQ (panel->helpPanel.getBounds(), juce::Rectangle<int> (0, 0, 648, 256));
    // The overlay's pointer text stops before the autoload toggle and help button, each counted
    // with its 4 px gap.
    EXPECT_EQ (panel->helpPanel.titleIndent, panel->autoloadToggle.getWidth() + 4 + panel->helpButton.getWidth() + 4);

    // Painted: panel background, the darker top band and bottom band.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    const auto background = lookAndFeel.findColour (quillmoor::panelBackgroundColourId);
    // (128, 254) lies in the 2 px gap between the clear button and the table, in the bottom band;
    // (unsavedChangesLabel x + 3, 5) is in the header band behind the hidden label; (1, 100) is
    // the bare left margin.
    EXPECT_TRUE (colourNear (image.getPixelAt (128, 254), background.darker (0.4f)));
    EXPECT_TRUE (colourNear (image.getPixelAt (panel->unsavedChangesLabel.getX() + 3, 5), lookAndFeel.findColour (quillmoor::panelHeaderColourId)));
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 100), background));
}

TEST_F (Browser, EscapeHidesOnlyWithoutModifiersAndClosesTheHelpOverlayFirst)
{
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        // A modified Escape is not consumed, which the false return shows, and the panel stays.
        EXPECT_FALSE (pressEscape (mods));
        EXPECT_TRUE (panel->isVisible());
    }

    click (panel->helpButton);
    guitest::finishFades();
    ASSERT_TRUE (panel->helpPanel.isVisible());
    EXPECT_NEAR (panel->titleLabel.getAlpha(), 0.1f, 0.005f) << "the title dims under the overlay";

    EXPECT_TRUE (pressEscape());
    guitest::finishFades();
    // The first Escape closes only the overlay, and the title returns to full alpha.
    EXPECT_FALSE (panel->helpPanel.isVisible());
    EXPECT_TRUE (panel->isVisible());
    EXPECT_FLOAT_EQ (panel->titleLabel.getAlpha(), 1.0f);

    // The overlay held keyboard focus while shown, so focus goes back to the panel before the
    // Escape that hides it.
    panel->grabKeyboardFocus();
    EXPECT_TRUE (pressEscape());
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (Browser, ClicksOnTheBackgroundOrXHideItAndTheHelpOverlayGoesWithIt)
{
    // A click on a child (the title) is the child's; one on the bare panel hides it.
    click (panel->titleLabel);
    EXPECT_TRUE (panel->isVisible());
    ASSERT_FALSE (panel->unsavedChangesLabel.isVisible());
    // The unsaved label is hidden, so its centre is bare panel, and a click there hides the
    // browser.
    click (*panel, panel->unsavedChangesLabel.getBounds().getCentre());
    EXPECT_FALSE (panel->isVisible());

    open();
    click (panel->helpButton);
    guitest::finishFades();
    ASSERT_TRUE (panel->helpPanel.isVisible());
    // Hiding the browser hides the open overlay with it.
    panel->toggleVisibility();
    guitest::finishFades();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_FALSE (panel->helpPanel.isVisible());

    open();
    EXPECT_FALSE (panel->helpPanel.isVisible()) << "reopening does not bring the overlay back";
    click (panel->closeButton);
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (Browser, FiltersComeFromTheTreeAndClearTogether)
{
    EXPECT_EQ (listed(), juce::StringArray ("Alpha", "Beta", "Delta", "Gamma"));

    type ("Pad")->setSelected (true, false);
    // One type keeps that type's presets; several types widen the list, and an author narrows it:
    // (Pad or Choir) and Bob gives Beta and Delta.
    EXPECT_EQ (listed(), juce::StringArray ("Alpha", "Delta"));
    type ("Choir")->setSelected (true, false);
    author ("Bob")->setSelected (true, false);
    EXPECT_EQ (listed(), juce::StringArray ("Beta", "Delta"));
    EXPECT_EQ (panel->listFilter.types, (std::set<juce::String> { "Choir", "Pad" }));
    EXPECT_EQ (panel->listFilter.authors, (std::set<juce::String> { "Bob" }));

    // One click deselects every tree item, empties both filter sets and lists all four presets in
    // the manager too.
    click (panel->clearFiltersButton);
    EXPECT_EQ (panel->filterTree.treeView.getNumSelectedItems(), 0);
    EXPECT_TRUE (panel->listFilter.types.empty() && panel->listFilter.authors.empty());
    EXPECT_EQ (listed(), juce::StringArray ("Alpha", "Beta", "Delta", "Gamma"));
    EXPECT_EQ (manager().getListedCount(), 4u);
}

TEST_F (Browser, TheTreeIsBuiltOnceAndTheSelectionOutlivesTheEditor)
{
    auto* first = type ("Pad");
    // Hidden while the new preset is written and the presets are rescanned.
    panel->toggleVisibility();
    writePreset ("e.xml", "Epsilon", "Breath", "Cy");
    manager().reloadPresets();
    open();
    // Reopening does not rebuild the tree, so an entry keeps its address and the new type "Breath"
    // gets none, yet the rows hold all five presets.
    EXPECT_EQ (type ("Pad"), first) << "the entries were not rebuilt";
    EXPECT_EQ (type ("Breath"), nullptr);
    EXPECT_EQ (listed().size(), 5) << "but the rows are refreshed on every showing";

    type ("Pad")->setSelected (true, false);
    author ("Ann")->setSelected (true, false);
    ASSERT_EQ (listed(), juce::StringArray ("Alpha"));

    // A new editor: the toolbar that owned the old one cleared the manager's filter.
    panel.reset();
    manager().clearFilters();
    panel = makePanel();
    showInWindow (*panel, { 0, 0, 648, 300 });
    open();

    // The new panel comes up with Pad and Ann selected and filters the manager again, although the
    // old panel is gone and the manager's filter was cleared.
    EXPECT_TRUE (type ("Pad")->isSelected());
    EXPECT_TRUE (author ("Ann")->isSelected());
    EXPECT_EQ (listed(), juce::StringArray ("Alpha")) << "filtered again without a click";
    EXPECT_EQ (manager().getListedCount(), 1u);
}

TEST_F (Browser, SaveChangesWritesEveryEditRescansAndRestoresTheFilter)
{
    type ("Pad")->setSelected (true, false);
    ASSERT_EQ (listed(), juce::StringArray ("Alpha", "Delta"));
    // Nothing is pending, so saving is disabled.
    EXPECT_FALSE (panel->saveChangesButton.isEnabled());

    edit (panel->metadataTable, 0, PresetsMetadataTable::nameColumn, "Alpha Two");
    edit (panel->metadataTable, 1, PresetsMetadataTable::notesColumn, "dark");
    edit (panel->metadataTable, 1, PresetsMetadataTable::authorColumn, "Cy");
    EXPECT_TRUE (panel->saveChangesButton.isEnabled());
    EXPECT_TRUE (panel->unsavedChangesLabel.isVisible());

    // Edits survive hiding and a change of filter.
    panel->toggleVisibility();
    open();
    type ("Lead")->setSelected (true, false);
    type ("Lead")->setSelected (false, false);
    // Three edits on two presets make two pending entries, and they outlast hiding and a filter
    // change.
    EXPECT_EQ (panel->metadataTable.pendingEdits.size(), 2u);

    click (panel->saveChangesButton);

    EXPECT_TRUE (fileText ("a.xml").contains ("NAME=\"Alpha Two\""));
    EXPECT_TRUE (fileText ("d.xml").contains ("TEXT=\"dark\""));
    EXPECT_TRUE (fileText ("d.xml").contains ("AUTHOR=\"Cy\""));
    // Only the edited fields are written: Delta keeps its name while its notes and author change.
    EXPECT_TRUE (fileText ("d.xml").contains ("NAME=\"Delta\""));
    EXPECT_TRUE (panel->metadataTable.pendingEdits.empty());
    EXPECT_FALSE (panel->saveChangesButton.isEnabled());
    EXPECT_FALSE (panel->unsavedChangesLabel.isVisible());

    // Rescanned: the tree knows the new author, and the stored selection filters again.
    ASSERT_NE (author ("Cy"), nullptr);
    EXPECT_TRUE (type ("Pad")->isSelected());
    EXPECT_EQ (panel->listFilter.types, (std::set<juce::String> { "Pad" }));
    EXPECT_EQ (listed(), juce::StringArray ("Alpha Two", "Delta"));
    EXPECT_EQ (manager().getListedCount(), 2u);
}

TEST_F (Browser, AfterRenamingASelectedTypeTheFilterIsWhatTheTreeShows)
{
    type ("Pad")->setSelected (true, false);
    type ("Choir")->setSelected (true, false);
    ASSERT_EQ (listed(), juce::StringArray ("Alpha", "Beta", "Delta"));

    edit (panel->metadataTable, rowOf ("Alpha"), PresetsMetadataTable::typeColumn, "Lead");
    edit (panel->metadataTable, rowOf ("Delta"), PresetsMetadataTable::typeColumn, "Lead");
    click (panel->saveChangesButton);

    // With both Pad presets now "Lead", the Pad entry is gone, and the selection and listFilter
    // keep only Choir.
    EXPECT_EQ (type ("Pad"), nullptr);
    EXPECT_TRUE (type ("Choir")->isSelected());
    EXPECT_EQ (panel->listFilter.types, (std::set<juce::String> { "Choir" }));
    EXPECT_EQ (listed(), juce::StringArray ("Beta"));

    // Deselecting the last type lists everything (a stale "Pad" would leave a filter matching nothing).
    type ("Choir")->setSelected (false, false);
    EXPECT_EQ (listed(), juce::StringArray ("Alpha", "Beta", "Delta", "Gamma"));
}

TEST_F (Browser, WhatCannotBeWrittenStaysPendingAndIsNamed)
{
    // A factory preset and a user folder that cannot be written (a read-only install).
    const auto factory = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("factory-fixture");
    factory.createDirectory();
    factory.getChildFile ("fac.xml").replaceWithText (presetText ("Fac", "Pad", "Q"));
    // The manager also scans this factory folder, so "Fac" is listed next to the user presets.
    manager().setFactoryFolder (factory);
    manager().reloadPresets();
    panel->toggleVisibility();
    open();

    edit (panel->metadataTable, rowOf ("Fac"), PresetsMetadataTable::notesColumn, "warm");
    edit (panel->metadataTable, rowOf ("Gamma"), PresetsMetadataTable::nameColumn, "Gamma Two");
    // c.xml is Gamma's file, so Gamma's edit has nothing left to write to.
    user.getChildFile ("c.xml").deleteFile(); // removed meanwhile: not brought back
    // A file that is not a preset; it is counted in userFiles and must still be the only change in
    // number after the save.
    user.getChildFile ("e.xml").replaceWithText ("x");
    const auto userFiles = user.findChildFiles (juce::File::findFiles, false);
    // From here on nothing in the user folder can be created.
    const auto moved = user.getSiblingFile ("moved");
    moved.deleteRecursively();
    // The folder is moved away and a plain file takes its name, so nothing can be created under
    // that path.
    ASSERT_TRUE (user.moveFileTo (moved));
    ASSERT_TRUE (user.replaceWithText ("not a folder"));

    click (panel->saveChangesButton);

    EXPECT_TRUE (panel->saveChangesButton.isEnabled()) << "the factory preset's edit is still there to save";
    EXPECT_TRUE (panel->unsavedChangesLabel.isVisible());
    EXPECT_EQ (panel->unsavedChangesLabel.getText(), "<<< Not saved: Fac, Gamma");
    EXPECT_EQ (panel->unsavedChangesLabel.getTooltip(), "These presets could not be written:\n"
                                                        "Fac: the preset folder is no longer there\n"
                                                        "Gamma: the preset folder is no longer there");
    // Only Fac's edit stays pending; Gamma's is dropped along with its deleted file, although both
    // are named as failed.
    ASSERT_EQ (panel->metadataTable.pendingEdits.size(), 1u);
    const auto row = rowOf ("Fac");
    ASSERT_GE (row, 0);
    EXPECT_EQ (panel->metadataTable.shownText (row, PresetsMetadataTable::notesColumn), "warm");

    // Once the folder can be written again, the same button writes it.
    ASSERT_TRUE (user.deleteFile());
    ASSERT_TRUE (moved.moveFileTo (user));
    click (panel->saveChangesButton);
    EXPECT_FALSE (panel->saveChangesButton.isEnabled());
    EXPECT_FALSE (panel->unsavedChangesLabel.isVisible());
    // fileText reads the user folder, so the factory preset's edit is written there as a new
    // fac.xml; the file count grows by exactly that one, and c.xml stays gone.
    EXPECT_TRUE (fileText ("fac.xml").contains ("TEXT=\"warm\""));
    EXPECT_FALSE (user.getChildFile ("c.xml").exists());
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), userFiles.size() + 1);
    factory.deleteRecursively();
}

TEST_F (Browser, RevealShowsTheCurrentPresetOrTheUserFolder)
{
    // Nothing current (as after a host restore): the user folder.
    processor->setStateInformation (nullptr, 0);
    manager().adoptRestoredState (processor->parameterState.copyState());
    click (panel->revealFolderButton);
    ASSERT_EQ (revealed.size(), 1u);
    // With nothing current, the user folder itself is revealed.
    EXPECT_EQ (revealed.back(), user);

    manager().selectPresetByName ("Beta");
    click (panel->revealFolderButton);
    EXPECT_EQ (revealed.back(), user.getChildFile ("b.xml"));

    // A path that is gone: its ".user-presets" sibling.
    user.getChildFile ("b.xml").deleteFile();
    click (panel->revealFolderButton);
    // When the target is missing, ".user-presets" in its parent folder is revealed: first beside
    // the deleted b.xml, then beside the deleted user folder.
    EXPECT_EQ (revealed.back(), user.getChildFile (".user-presets"));

    manager().adoptRestoredState (processor->parameterState.copyState());
    user.deleteRecursively();
    click (panel->revealFolderButton);
    EXPECT_EQ (revealed.back(), user.getSiblingFile (".user-presets"));
    EXPECT_EQ (revealed.size(), 4u);
}

// A file manager that cannot be started is said in the browser itself (a host shows nothing a
// launcher writes); one that starts says nothing.
TEST_F (Browser, RevealSaysInTheBrowserWhenNoFileManagerStarts)
{
    // Each case names itself, prepares the panel, and says whether a report should show and with
    // what message.
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        bool reported;
        juce::String message;
    } cases[] = {
        { "a launcher that starts", [] {}, false, {} },
        { "no launcher installed",
          [this] { panel->revealInFileManager = [this] (const juce::File& f) { return panel->folderRevealer.reveal (f); };
                   panel->folderRevealer.launcherProgram = user.getChildFile ("no-such-launcher").getFullPathName(); },
          true, "No file manager could be started to show " + user.getFullPathName() + "." },
        { "the user folder and its parent gone",
          [this] { ASSERT_TRUE (user.getParentDirectory().deleteRecursively()); }, true,
          "There is no folder " + user.getParentDirectory().getFullPathName() + "." },
    };

    manager().adoptRestoredState (processor->parameterState.copyState()); // nothing current: the user folder
    for (const auto& c : cases)
    {
        c.arrange();
        // Hides a report left over from the previous case, so isShowing reflects only this click.
        if (panel->revealReport != nullptr)
            panel->revealReport->setVisible (false);

        click (panel->revealFolderButton);
        auto* report = panel->revealReport.get();
        // A report must exist and show exactly when the case expects one.
        EXPECT_EQ (report != nullptr && report->isShowing(), c.reported) << c.what;
        if (report == nullptr || ! c.reported)
            continue;

        EXPECT_EQ (report->titleLabel.getText(), "Reveal folder") << c.what;
        EXPECT_EQ (report->messageLabel.getText(), c.message) << c.what;
        // The report is a message with only OK, it lies inside the panel, and OK hides it.
        EXPECT_FALSE (report->cancelButton.isVisible()) << c.what;
        EXPECT_TRUE (panel->getLocalBounds().contains (report->getBounds())) << c.what;
        click (report->okButton);
        EXPECT_FALSE (report->isVisible()) << c.what;
    }
}

TEST_F (Browser, AutoloadToggleDecidesWhetherAClickLoads)
{
    // Autoload starts on, and the toggle sets the table's autoload flag.
    EXPECT_TRUE (panel->autoloadToggle.getToggleState());
    EXPECT_TRUE (panel->metadataTable.autoload);

    click (panel->autoloadToggle);
    EXPECT_FALSE (panel->metadataTable.autoload);
    const auto loads = manager().loadCounter.load();
    // Row 2 of the unfiltered list is Delta.
    click (panel->metadataTable, cell (panel->metadataTable, 2, PresetsMetadataTable::nameColumn));
    EXPECT_EQ (manager().loadCounter.load(), loads);

    click (panel->autoloadToggle);
    click (panel->metadataTable, cell (panel->metadataTable, 2, PresetsMetadataTable::nameColumn));
    EXPECT_EQ (manager().loadCounter.load(), loads + 1);
    EXPECT_EQ (manager().getCurrentPreset()->info.name, "Delta");
}
