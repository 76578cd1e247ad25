#pragma once

#include <juce_core/juce_core.h>

namespace quillmoor
{
// The four texts of a preset.
struct PresetInfo
{
    juce::String name;
    juce::String author;
    juce::String type;
    juce::String notes;
};
}
