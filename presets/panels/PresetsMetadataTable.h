#pragma once

#include "presets/PresetManager.h"
#include "presets/panels/PendingPresetEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace quillmoor
{
// The browser's table of the listed presets: a click loads (with autoload), a double click
// edits a cell in place. Edits stay unsaved in `pendingEdits` until the browser writes them.
// The selected row follows the manager's published "index".
class PresetsMetadataTable : public juce::Component,
                             public juce::TableListBoxModel,
                             public juce::ValueTree::Listener
{
public:
    // The in-place cell editor; a rejected text stays on show for a moment, then is dropped.
    class EditableTextComponent : public juce::Label,
                                  private juce::Timer
    {
    public:
        void textEditorReturnKeyPressed (juce::TextEditor&) override;

        std::function<bool (const juce::String&)> validate = [] (const juce::String&) { return true; };
        static constexpr int rejectedTextMilliseconds = 2100;

    private:
        void timerCallback() override;
        void editorAboutToBeHidden (juce::TextEditor*) override;
    };

    enum ColumnIds { nameColumn = 1, typeColumn, authorColumn, notesColumn };

    explicit PresetsMetadataTable (PresetManager& manager);
    ~PresetsMetadataTable() override;

    void resized() override;
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // Replaces the rows (the manager's current list) and refits the table. Unsaved edits are
    // first attached again to the presets they belong to, since a rescan replaces them all.
    void setRows (std::vector<Preset*> newRows);
    // Keys `pendingEdits` by the presets now listed; edits whose preset is gone are dropped.
    void reattachPendingEdits();

    // The text a cell shows: the unsaved edit when there is one, else the stored field.
    juce::String shownText (int rowNumber, int columnId, bool* isPending = nullptr) const;

    std::function<void()> onEdit = [] {};

private:
    PresetManager& presetManager;

public:
    std::vector<Preset*> rows;
    bool autoload = false;
    std::map<Preset*, PendingPresetEdit> pendingEdits;
    juce::TableListBox table;
    juce::Font cellFont { 14.0f };
    EditableTextComponent editor;
    juce::Label nameTakenLabel;

private:
    // Listeners belong to a ValueTree object, not to the data it shares: kept for the table's life.
    juce::ValueTree selectionTree;
    juce::uint64 rowsScan = 0;   // the manager's scan the rows were taken from
    juce::uint64 editsScan = 0;  // the scan whose presets key `pendingEdits`

    // False once a rescan destroyed the presets that `rows` points at.
    bool rowsAreCurrent() const noexcept { return rowsScan == presetManager.getScanCount(); }

    void commit (int rowNumber, int columnId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsMetadataTable)
};
}
