#pragma once

#include "presets/PresetInfo.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quillmoor
{
class Preset;

// What was made current last: a loaded preset or a state restored by the host.
struct PresetSnapshot
{
    const Preset* preset = nullptr;   // null after a rescan, a host restore or at start
    juce::String file;                // the preset's file, or empty
    juce::ValueTree state;            // deep copy of the state made current
    PresetInfo info;
    bool modified = false;            // set by the first parameter change afterwards
    bool ownsFile = false;            // false when `file` may belong to another preset (factory presets)
};
}
