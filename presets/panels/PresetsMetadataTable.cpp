/*
 * Table model over the manager's preset pointers, with a floating label editor and a map of
 * unsaved edits keyed by preset pointer. Two scan counters guard the pointers. Rows are used only
 * while rowsScan equals the manager's scan count. pendingEdits is rekeyed by stored name and file
 * whenever editsScan differs. Selection follows the "index" property of the manager's selection
 * tree. Accepted edits pass through commit into pendingEdits and then onEdit.
 */
#include "presets/panels/PresetsMetadataTable.h"
#include "presets/panels/PresetPanelColours.h"

namespace quillmoor
{
namespace
{
const juce::Identifier indexProperty ("index");
constexpr int rowHeight = 18;

// Any column id other than the first three falls through to notes, the same as in
// PendingPresetEdit::field.
const juce::String& storedField (const PresetInfo& info, int columnId)
{
    switch (columnId)
    {
        case PresetsMetadataTable::nameColumn: return info.name;
        case PresetsMetadataTable::typeColumn: return info.type;
        case PresetsMetadataTable::authorColumn: return info.author;
        default: return info.notes;
    }
}
}

//==============================================================================
void PresetsMetadataTable::EditableTextComponent::textEditorReturnKeyPressed (juce::TextEditor& ed)
{
    // The trimmed text is validated. When it passes, it replaces the editor's text before the
    // Label's own handling closes the editor and applies it, which fires onTextChange.
    const auto text = ed.getText().trim();

    if (validate (text))
    {
        stopTimer();
        ed.setText (text, true);
        juce::Label::textEditorReturnKeyPressed (ed);
        return;
    }

    // A rejected text stays on show in the open editor until timerCallback discards it.
    startTimer (rejectedTextMilliseconds);
}

void PresetsMetadataTable::EditableTextComponent::timerCallback()
{
    // Passing true discards the editor's contents, so neither the label nor onTextChange ever sees
    // the rejected text.
    hideEditor (true);
    stopTimer();
}

void PresetsMetadataTable::EditableTextComponent::editorAboutToBeHidden (juce::TextEditor* ed)
{
    // A pending rejection must not close a later edit.
    stopTimer();
    juce::Label::editorAboutToBeHidden (ed);
}

//==============================================================================
PresetsMetadataTable::PresetsMetadataTable (PresetManager& manager)
    : presetManager (manager)
{
    // The editor opens on a double click only, and losing focus keeps its text rather than
    // discarding it.
    editor.setEditable (false, true, false);
    editor.setColour (juce::Label::backgroundWhenEditingColourId,
                      getLookAndFeel().findColour (juce::Slider::thumbColourId).darker (0.4f));

    struct Column { const char* title; int id, width, minimum, maximum; };
    // Each column has a width, a minimum and a maximum. The -1 leaves notes without a maximum, so
    // stretch-to-fit gives it the rest of the width.
    const Column columns[] = { { "name", nameColumn, 180, 180, 180 },
                               { "type", typeColumn, 59, 29, 59 },
                               { "author", authorColumn, 59, 29, 59 },
                               { "notes", notesColumn, 290, 100, -1 } };

    auto& header = table.getHeader();
    for (const auto& c : columns)
        header.addColumn (c.title, c.id, c.width, c.minimum, c.maximum, juce::TableHeaderComponent::notSortable);

    header.setStretchToFitActive (true);
    table.setRowHeight (rowHeight);
    table.updateContent();
    table.autoSizeAllColumns();
    table.setAutoSizeMenuOptionShown (false);

    editor.onEditorHide = [this]
    {
        editor.setVisible (false);
        nameTakenLabel.setVisible (false);
    };

    addAndMakeVisible (editor);
    nameTakenLabel.setText ("Another preset already has this name", juce::dontSendNotification);
    addChildComponent (nameTakenLabel);

    addAndMakeVisible (table);
    table.setModel (this);

    selectionTree = presetManager.getSelectionTree();
    selectionTree.addListener (this);
}

PresetsMetadataTable::~PresetsMetadataTable()
{
    selectionTree.removeListener (this);
    setLookAndFeel (nullptr);
    table.setModel (nullptr);
}

void PresetsMetadataTable::resized()
{
    table.setBounds (getLocalBounds());
}

int PresetsMetadataTable::getNumRows()
{
    // Shows zero rows while a rescan has outdated the pointers, so nothing paints through them
    // until new rows arrive.
    return rowsAreCurrent() ? (int) rows.size() : 0;
}

void PresetsMetadataTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (table.findColour (selectedRowColourId));
    else if (rowNumber % 2 == 1)
        g.fillAll (table.findColour (oddRowColourId));
}

juce::String PresetsMetadataTable::shownText (int rowNumber, int columnId, bool* isPending) const
{
    if (isPending != nullptr)
        *isPending = false;

    if (! rowsAreCurrent() || ! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return {};

    auto* preset = rows[(size_t) rowNumber];
    // Edits are looked up only when they are keyed by the same scan as the rows, because otherwise
    // their keys may not match the listed presets.
    const auto edit = editsScan == rowsScan ? pendingEdits.find (preset) : pendingEdits.end();
    if (edit != pendingEdits.end())
    {
        if (const auto& text = edit->second.field (columnId); text.isNotEmpty())
        {
            if (isPending != nullptr)
                *isPending = true;
            return text;
        }
    }

    return storedField (preset->info, columnId);
}

void PresetsMetadataTable::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    bool pending = false;
    const auto text = shownText (rowNumber, columnId, &pending);

    g.setColour (table.findColour (pending ? pendingEditTextColourId : cellTextColourId));
    g.setFont (cellFont);
    // Text starts at 0.9 of the row height, which leaves room for the type badge drawn at 0.8 of
    // the height.
    g.drawText (text, (int) (0.9f * (float) height), 0, width - 4, height, juce::Justification::centredLeft, true);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 0.2f);

    if (columnId == typeColumn)
    {
        // A fixed black background makes the badge colour contrast against black whatever the
        // scheme is.
        auto background = juce::Colours::black;
        drawCategoryBadge (g, text, background, (int) (0.8f * (float) height));
    }
}

void PresetsMetadataTable::cellClicked (int rowNumber, int, const juce::MouseEvent&)
{
    // Acts only with autoload on, and a negative row is ignored.
    if (autoload && rowNumber >= 0)
        presetManager.selectPreset ((size_t) rowNumber);
}

void PresetsMetadataTable::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    editor.setText (shownText (rowNumber, columnId), juce::dontSendNotification);

    if (columnId == nameColumn)
        editor.validate = [this] (const juce::String& text)
        {
            // Its own current name included: a rename must give a name nobody has.
            const bool taken = presetManager.isNameListed (text);
            nameTakenLabel.setVisible (taken);
            if (taken)
                nameTakenLabel.toFront (false);
            return ! taken;
        };
    else
        editor.validate = [] (const juce::String&) { return true; };

    // commit runs when the label's text changes, which happens when an accepted edit closes. The
    // row and column are captured now, when the editor opens.
    editor.onTextChange = [this, rowNumber, columnId] { commit (rowNumber, columnId); };

    auto& header = table.getHeader();
    const auto column = header.getColumnPosition (header.getIndexOfColumnId (columnId, true));
    const int x = header.getX() + column.getX();
    const int cw = column.getWidth();
    auto* viewport = table.getViewport();
    // Gives the row top in this component's coordinates. For example, row 3 at height 18 with the
    // viewport at y 28 and scrolled by 30 gives 54 + 28 - 30 = 52.
    const int y = rowNumber * table.getRowHeight() + viewport->getY() - viewport->getViewPositionY();

    editor.setBounds (x - 2, y - 1, cw + 4, 22);
    editor.setVisible (true);
    editor.toFront (false); // the table was added later and would cover it
    editor.showEditor();

    nameTakenLabel.setBounds (x + cw, y, 2 * cw, rowHeight);
    nameTakenLabel.setColour (juce::Label::backgroundColourId, table.findColour (nameTakenColourId));
}

void PresetsMetadataTable::commit (int rowNumber, int columnId)
{
    const auto text = editor.getText();

    if (rowsAreCurrent() && juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
    {
        // Rekeys the edits first, so that the lookup below and any new entry belong to the rows'
        // scan.
        if (editsScan != rowsScan)
            reattachPendingEdits();

        auto* preset = rows[(size_t) rowNumber];
        auto found = pendingEdits.find (preset);

        // An empty text is no change: it only takes back an earlier unsaved edit of the cell.
        if (found == pendingEdits.end() && text.isNotEmpty())
            found = pendingEdits.emplace (preset, PendingPresetEdit { {}, {}, {}, {}, preset->info.name, preset->file }).first;

        if (found != pendingEdits.end())
        {
            found->second.field (columnId) = text;
            // Emptying the last edited field drops the whole entry.
            if (found->second.isEmpty())
                pendingEdits.erase (found);
        }

        table.repaintRow (rowNumber);
    }

    onEdit();
}

void PresetsMetadataTable::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != indexProperty)
        return;

    // "index" is a position in the manager's current list, which may have changed under the
    // rows (a filter, a rescan made by the save panel): follow it, and never keep rows that
    // point at presets a rescan destroyed.
    rows = presetManager.getPresetList();
    rowsScan = presetManager.getScanCount();
    // Edits are rekeyed only when presets are listed. With an empty list, editsScan stays behind,
    // and shownText ignores the edits until a later update or setRows rekeys them.
    if (! rows.empty() && editsScan != rowsScan)
        reattachPendingEdits();
    table.updateContent();

    if (rows.empty())
        return;

    // An int index selects that row, and any other value clears the selection.
    const auto index = tree.getProperty (indexProperty);
    if (! index.isInt())
        table.deselectAllRows();
    else
        table.selectRow ((int) index);
}

void PresetsMetadataTable::setRows (std::vector<Preset*> newRows)
{
    rows = std::move (newRows);
    rowsScan = presetManager.getScanCount();
    reattachPendingEdits();
    table.updateContent();
    table.autoSizeAllColumns();
}

void PresetsMetadataTable::reattachPendingEdits()
{
    // editsScan is updated even when there are no edits, so an empty map counts as current.
    editsScan = presetManager.getScanCount();
    if (pendingEdits.empty())
        return;

    // Never read through the old keys: after a rescan they point at destroyed presets.
    std::map<Preset*, PendingPresetEdit> attached;
    const auto listed = presetManager.getAllPresets();

    // Each edit goes to the first listed preset with the same stored name and file. An edit whose
    // preset is no longer listed is dropped. When two edits match one preset, emplace keeps the
    // first.
    for (auto& entry : pendingEdits)
    {
        const auto& edit = entry.second;
        for (auto* preset : listed)
            if (edit.isFor (*preset))
            {
                attached.emplace (preset, edit);
                break;
            }
    }

    pendingEdits = std::move (attached);
}
}
