/*
 * Maps table column ids onto the edit's four text fields, and matches an edit to a preset by the
 * stored name and file recorded when the edit began.
 */
#include "presets/panels/PendingPresetEdit.h"
#include "presets/Preset.h"

namespace quillmoor
{
juce::String& PendingPresetEdit::field (int columnId)
{
    return const_cast<juce::String&> (static_cast<const PendingPresetEdit&> (*this).field (columnId));
}

const juce::String& PendingPresetEdit::field (int columnId) const
{
    switch (columnId)
    {
        case 1: return name;
        case 2: return type;
        case 3: return author;
        default: return notes;
    }
}

bool PendingPresetEdit::isFor (const Preset& preset) const
{
    return preset.info.name == presetName && preset.file == presetFile;
}
}
