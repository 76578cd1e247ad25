#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace quillmoor
{
// Selected values of the filter tree; an empty set selects nothing in that group.
struct PresetFilter
{
    std::set<juce::String> types;
    std::set<juce::String> authors;
};
}
