/*
 * Tests the preset metadata table on a manager that holds three user presets, Alpha, Beta and
 * Gamma, which sit in rows 0, 1 and 2. The tests cover the columns, in-cell edits that are trimmed
 * and kept as pending edits per preset until a bulk save, names refused because another preset has
 * them, the pending colour and type badge, clicks that select and only sometimes load, and how the
 * table follows the manager's selection and rescans. Each test starts from SetUp, which fills the
 * table through setRows and drains queued messages before anything is read.
 */
#include "presets/panels/PresetsMetadataTable.h"
#include "tests/gui/BrowserTestKit.h"

using quillmoor::PresetsMetadataTable;

class MetadataTable : public BrowserFixture
{
protected:
    // Held by pointer so that TearDown can destroy the table, which is built on manager(), before
    // the base fixture's teardown runs.
    std::unique_ptr<PresetsMetadataTable> table;
    // Counts onEdit calls; the tests expect it to grow only when a commit actually stores a
    // change.
    int edits = 0;

    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset ("a.xml", "Alpha", "Pad", "Ann", "soft");
        writePreset ("b.xml", "Beta", "Choir", "Bob");
        writePreset ("c.xml", "Gamma", "Lead", "Ann");
        // Reloaded before the table is built, so getPresetList already holds the three presets
        // that setRows receives below.
        manager().reloadPresets();

        table = std::make_unique<PresetsMetadataTable> (manager());
        table->onEdit = [this] { ++edits; };
        showInWindow (*table, { 0, 0, 640, 300 });
        table->setVisible (true);
        // The table shows only the list it is given; draining messages lets queued updates settle
        // before a test reads rows or pixels.
        table->setRows (manager().getPresetList());
        drainMessages();
    }

    void TearDown() override
    {
        table.reset();
        BrowserFixture::TearDown();
    }

    // Looks up the pending edit by the row's preset entry and returns nullptr when that preset has
    // none; the row must be within rows.
    const quillmoor::PendingPresetEdit* pending (int row)
    {
        const auto found = table->pendingEdits.find (table->rows[(size_t) row]);
        return found == table->pendingEdits.end() ? nullptr : &found->second;
    }
};

TEST_F (MetadataTable, ColumnsAndRows)
{
    auto& header = table->table.getHeader();
    ASSERT_EQ (header.getNumColumns (true), 4);
    const char* titles[] = { "name", "type", "author", "notes" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (header.getColumnName (i + 1), titles[i]);
        EXPECT_EQ (header.getColumnWidth (1), 180) << "the name column is fixed";
    }
    // 18 px rows match the 18 px high image in which AnEditedTypeShowsItsBadge paints a type cell.
    EXPECT_EQ (table->table.getRowHeight(), 18);
    EXPECT_EQ (table->getNumRows(), 3);
    EXPECT_EQ (table->shownText (2, PresetsMetadataTable::authorColumn), "Ann");
    // A row past the end (there are 3) shows empty text instead of failing.
    EXPECT_EQ (table->shownText (7, PresetsMetadataTable::nameColumn), "");
}

TEST_F (MetadataTable, EditsAreTrimmedKeptUnsavedAndShownInTheirOwnColour)
{
    // "  Fresh  " is stored as "Fresh"; the other fields of the pending edit stay empty, which the
    // test takes to mean unchanged.
    edit (*table, 0, PresetsMetadataTable::nameColumn, "  Fresh  ");
    EXPECT_FALSE (table->editor.isBeingEdited());
    ASSERT_NE (pending (0), nullptr);
    EXPECT_EQ (pending (0)->name, "Fresh");
    EXPECT_EQ (pending (0)->type, "") << "other fields unchanged";
    EXPECT_EQ (table->rows[0]->info.name, "Alpha") << "the preset itself waits for the bulk save";
    EXPECT_EQ (table->shownText (0, PresetsMetadataTable::nameColumn), "Fresh");
    EXPECT_EQ (edits, 1);

    // The trailing space is trimmed here too, and a second field of the same preset joins its
    // existing pending edit.
    edit (*table, 0, PresetsMetadataTable::notesColumn, "bright and airy ");
    EXPECT_EQ (pending (0)->notes, "bright and airy");
    EXPECT_EQ (edits, 2);

    // Drawn in the pending colour: the text pixels of the edited name are not the stored cells' colour.
    auto image = table->createComponentSnapshot (table->getLocalBounds(), true, 1.0f);
    // The search covers a band 60 px wide, starting 16 px into the first column, and 10 px high
    // around the row's y; any pixel within tolerance 2 of the pending colour passes.
    const auto pendingColour = table->findColour (quillmoor::pendingEditTextColourId);
    const auto row = cell (*table, 0, PresetsMetadataTable::nameColumn);
    bool found = false;
    for (int x = 0; x < 60 && ! found; ++x)
        for (int y = row.y - 5; y < row.y + 5 && ! found; ++y)
            found = colourNear (image.getPixelAt (table->table.getHeader().getColumnPosition (0).getX() + 16 + x, y), pendingColour, 2);
    EXPECT_TRUE (found);
}

TEST_F (MetadataTable, UnchangedAndEmptyCommitsStoreNothing)
{
    // Return on the unchanged text: no change, no report.
    doubleClick (*table, cell (*table, 0, PresetsMetadataTable::typeColumn));
    // Return without changing the text closes the editor, stores nothing and does not call onEdit.
    editorKey (juce::KeyPress::returnKey);
    EXPECT_FALSE (table->editor.isBeingEdited());
    EXPECT_TRUE (table->pendingEdits.empty());
    EXPECT_EQ (edits, 0);

    // An emptied cell is no edit: the stored value stays.
    edit (*table, 0, PresetsMetadataTable::typeColumn, {}, true);
    // The emptied type cell falls back to the stored "Pad" rather than storing an empty type.
    EXPECT_TRUE (table->pendingEdits.empty());
    EXPECT_EQ (table->shownText (0, PresetsMetadataTable::typeColumn), "Pad");

    // ... and it takes back an earlier unsaved edit of that cell.
    edit (*table, 1, PresetsMetadataTable::authorColumn, "Cy");
    ASSERT_NE (pending (1), nullptr);
    edit (*table, 1, PresetsMetadataTable::authorColumn, {}, true);
    // Author was Beta's only changed field, so removing it also removes Beta's whole pending
    // entry.
    EXPECT_EQ (pending (1), nullptr);
    EXPECT_EQ (table->shownText (1, PresetsMetadataTable::authorColumn), "Bob");
}

TEST_F (MetadataTable, ATakenNameIsRefusedShownAndDroppedAfterAWhile)
{
    // Its own name counts as taken, and so does another preset's, whatever the filter.
    manager().applyFilters ({ { "Choir" }, {} });
    // The type filter {"Choir"} leaves only Beta, so Gamma is not listed but is still checked as a
    // taken name.
    table->setRows (manager().getPresetList());
    ASSERT_EQ (table->getNumRows(), 1);

    for (const juce::String name : { "Beta", " Gamma" })
    {
        // "Beta" is the row's own name, and " Gamma" trims to another preset's name; both keep the
        // editor open with the notice shown.
        edit (*table, 0, PresetsMetadataTable::nameColumn, name);
        EXPECT_TRUE (table->editor.isBeingEdited()) << name;
        EXPECT_TRUE (table->nameTakenLabel.isVisible());
        EXPECT_EQ (table->nameTakenLabel.getText(), "Another preset already has this name");
        // The notice sits just right of the editor, overlapping its right edge by 2 px.
        EXPECT_EQ (table->nameTakenLabel.getX(), table->editor.getRight() - 2) << "beside the cell";
        // Escape gives up the refused text and hides the notice.
        editorKey (juce::KeyPress::escapeKey);
        EXPECT_FALSE (table->editor.isBeingEdited());
        EXPECT_FALSE (table->nameTakenLabel.isVisible());
    }

    // Left alone, the refused text is dropped after 2.1 s (never sooner; a loaded machine
    // may be later); nothing is stored.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    edit (*table, 0, PresetsMetadataTable::nameColumn, "Alpha");
    EXPECT_TRUE (table->editor.isBeingEdited());
    // The message loop runs for up to 10 s until the refused edit closes by itself.
    EXPECT_TRUE (guitest::runMessageLoopUntil ([this] { return ! table->editor.isBeingEdited(); }, 10000));
    // 20 ms of slack allows for timer granularity; an earlier close fails the test.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, PresetsMetadataTable::EditableTextComponent::rejectedTextMilliseconds - 20)
        << "kept until the time is up";
    EXPECT_FALSE (table->nameTakenLabel.isVisible());
    EXPECT_TRUE (table->pendingEdits.empty());
    EXPECT_EQ (edits, 0);
    // The name shown is still the stored "Beta", and no pending edit was made.
    EXPECT_EQ (table->shownText (0, PresetsMetadataTable::nameColumn), "Beta");
}

TEST_F (MetadataTable, AnEditedTypeShowsItsBadge)
{
    edit (*table, 1, PresetsMetadataTable::typeColumn, "noise");
    ASSERT_NE (pending (1), nullptr);

    // Paints either the table's own type cell of row 1 or a badge drawn directly in black at size
    // 14, on the same 59 x 18 transparent image.
    auto paintTypeCell = [this] (const juce::String& badgeOf)
    {
        juce::Image image (juce::Image::ARGB, 59, 18, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        if (badgeOf.isEmpty())
            table->paintCell (g, 1, PresetsMetadataTable::typeColumn, 59, 18, false);
        else
        {
            auto black = juce::Colours::black;
            quillmoor::drawCategoryBadge (g, badgeOf, black, 14);
        }
        return image;
    };

    const auto drawn = paintTypeCell ({});
    const auto expected = paintTypeCell ("noise");
    const auto stored = paintTypeCell ("Choir");
    int same = 0, differentFromStored = 0;
    // The inner 13 x 13 pixels at (1..13, 1..13) must match the "noise" badge exactly and differ
    // from the stored "Choir" badge in more than 10 places, so the badge follows the pending type.
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 14; ++x)
        {
            same += drawn.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 1 : 0;
            differentFromStored += drawn.getPixelAt (x, y) != stored.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (same, 13 * 13);
    EXPECT_GT (differentFromStored, 10);
}

TEST_F (MetadataTable, AClickLoadsOnlyWithAutoloadAndTheTableFollowsTheManager)
{
    const auto loads = manager().loadCounter.load();
    const auto selectedBefore = manager().selectedIndex;

    // With autoload off, a click only selects the row: the load count and the manager's
    // selectedIndex do not change.
    click (*table, cell (*table, 2, PresetsMetadataTable::authorColumn));
    EXPECT_TRUE (table->table.isRowSelected (2));
    EXPECT_EQ (manager().loadCounter.load(), loads);
    EXPECT_EQ (manager().selectedIndex, selectedBefore);

    table->autoload = true;
    click (*table, cell (*table, 1, PresetsMetadataTable::notesColumn));
    EXPECT_EQ (manager().loadCounter.load(), loads + 1);
    EXPECT_EQ (manager().getCurrentPreset(), table->rows[1]);
    // The selection tree's "index" property and the processor's PROGRAM name both follow the load.
    EXPECT_EQ ((int) manager().getSelectionTree().getProperty ("index"), 1);
    EXPECT_EQ (table->table.getNumSelectedRows(), 1);
    EXPECT_TRUE (table->table.isRowSelected (1));
    EXPECT_EQ (processor->parameterState.state.getChildWithName ("PROGRAM").getProperty ("NAME").toString(), "Beta");

    // The manager moves the selection ...
    manager().selectPreset (2);
    EXPECT_TRUE (table->table.isRowSelected (2));
    EXPECT_EQ (table->table.getNumSelectedRows(), 1);

    // ... and clears it: no row stays selected.
    manager().applyFilters ({ {}, { "Ann" } });
    EXPECT_FALSE (manager().getSelectionTree().hasProperty ("index"));
    EXPECT_EQ (table->table.getNumSelectedRows(), 0);

    // A click on a row the list no longer has loads nothing.
    table->setRows (manager().getPresetList());
    click (*table, cell (*table, 2, PresetsMetadataTable::nameColumn));
    // Two loads came before this click (the autoload click and one from the manager's moves
    // above), so the click on the missing row adds none.
    EXPECT_EQ (manager().loadCounter.load(), loads + 2);
}

TEST_F (MetadataTable, HeadersDoNotSort)
{
    const auto before = table->rows;
    auto& header = table->table.getHeader();
    for (int index = 0; index < 4; ++index)
    {
        const auto area = header.getColumnPosition (index);
        // Clicks the middle of each of the four headers; the sort column stays 0 and the row order
        // is unchanged.
        click (header, area.getCentre().withY (header.getHeight() / 2));
        EXPECT_EQ (header.getSortColumnId(), 0);
        EXPECT_EQ (table->rows, before);
    }
}

TEST_F (MetadataTable, ARescanElsewhereNeverLeavesStaleRowsOrEdits)
{
    edit (*table, 1, PresetsMetadataTable::notesColumn, "airy");
    ASSERT_NE (pending (1), nullptr);

    // No selection: the rows of the old scan are not shown (nor read) until the list is set again.
    manager().reloadPresets();
    // With no selection, the rescan empties the table instead of keeping pointers to the old
    // scan's entries.
    EXPECT_EQ (table->getNumRows(), 0);
    // Paints the empty table; only painting without the old rows is checked here.
    table->createComponentSnapshot (table->getLocalBounds(), true, 1.0f);
    table->setRows (manager().getPresetList());
    // After setRows the pending notes show on the new Beta entry, so edits are matched to presets
    // again after a rescan.
    EXPECT_EQ (table->shownText (1, PresetsMetadataTable::notesColumn), "airy") << "attached again to Beta";

    // With a selection the table follows the rescan by itself, edits included.
    manager().selectPreset (2);
    manager().reloadPresets();
    // With a selection, the table refills itself from the rescan and keeps row 2 selected.
    EXPECT_EQ (table->getNumRows(), 3);
    EXPECT_TRUE (table->table.isRowSelected (2));
    EXPECT_EQ (table->shownText (1, PresetsMetadataTable::notesColumn), "airy");
    ASSERT_NE (pending (1), nullptr);

    // An edited preset that a rescan no longer lists loses its edit.
    user.getChildFile ("b.xml").deleteFile();
    manager().reloadPresets();
    // Beta's pending edit goes with its file; the rows are the two presets left.
    EXPECT_TRUE (table->pendingEdits.empty());
    EXPECT_EQ (names (table->rows), juce::StringArray ("Alpha", "Gamma"));
}
