#pragma once

#include "presets/PresetInfo.h"

#include <juce_core/juce_core.h>

namespace quillmoor
{
// One listed preset: its repaired document, its texts and the file it stands for.
class Preset
{
public:
    // `ownsFile` is false for a factory preset, whose `file` only names the user copy it
    // would be written to: a file there may hold a different user preset.
    Preset (const juce::XmlElement& document, PresetInfo presetInfo, juce::String presetFile, bool ownsFile);

    // Rewrites the texts in memory and in the preset's file. A preset without a file is
    // never written; a factory preset whose user copy name is taken gets a free name.
    // False when no file was written, so that a caller can keep what it could not save.
    bool setInfo (const PresetInfo& newInfo);

    bool hasOwnFile() const noexcept { return fileIsOwn; }

    juce::XmlElement xml;
    PresetInfo info;
    juce::String file;

private:
    bool fileIsOwn;

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
}
