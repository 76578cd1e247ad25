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
    struct Found
    {
        PresetInfo info;  // as the full reader reads them from the repaired document
        bool ourRoot;     // the root is the parameter state's type: a file the plug-in may write
    };

    // What a readable preset document holds; none for anything else.
    static std::optional<Found> read (const juce::File& file, const juce::AudioProcessorValueTreeState& state);

    // A document is a preset of ours when its root is the parameter state's type. Under another
    // root (an older name) it counts only when it is plainly ours: more than one "PARAM" directly
    // below the root, every one of them naming one of our parameters. Other plug-ins' states use
    // ids such as "mix" or "delay" too, beside ids of their own; such a file is no preset.
    static bool isPreset (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);
};
}
