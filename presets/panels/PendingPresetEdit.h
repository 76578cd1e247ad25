#pragma once

#include <juce_core/juce_core.h>

namespace quillmoor
{
class Preset;

// Unsaved texts of one preset in column order; an empty field means no change.
struct PendingPresetEdit
{
    juce::String name;
    juce::String type;
    juce::String author;
    juce::String notes;

    // Which preset the edit belongs to, so that it can be found again after a rescan
    // has replaced every listed preset: its stored name and file when the edit began.
    juce::String presetName;
    juce::String presetFile;

    juce::String& field (int columnId);
    const juce::String& field (int columnId) const;
    bool isEmpty() const { return name.isEmpty() && type.isEmpty() && author.isEmpty() && notes.isEmpty(); }

    // Whether `preset` is the one this edit was begun on (same stored name and file).
    bool isFor (const Preset& preset) const;
};
}
