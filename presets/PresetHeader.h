#pragma once

#include "presets/PresetInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quillmoor
{
// What the preset list needs of a file, read without building its document: whether it is a
// preset of ours at all, and its texts. A folder of presets may hold other programs' XML too
// (a shared or synced folder, a link to a whole disk): those are no presets, and a preset
// library must never list, rename or rewrite them.
class PresetHeader
{
public:
    // The texts of a readable preset document (the texts as the full reader would read them
    // from the repaired document); none for anything else.
    static std::optional<PresetInfo> read (const juce::File& file, const juce::AudioProcessorValueTreeState& state);

    // A document is a preset of ours when its root is the parameter state's type, or when it
    // holds a "PARAM" of one of our parameters (presets written under an older root name).
    static bool isPreset (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);
};
}
