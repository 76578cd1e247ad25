#pragma once

#include "engine/MidiCCLearnManager.h"

#include <juce_core/juce_core.h>

#include <string>
#include <tuple>
#include <vector>

// Every used slot of a controller map as (cc, paramID, min, max), in controller-then-slot order.
using ControllerMapRow = std::tuple<int, std::string, float, float>;

inline std::vector<ControllerMapRow> boundRows (const quillmoor::MidiCCLearnManager& map)
{
    std::vector<ControllerMapRow> rows;
    for (int c = 0; c < quillmoor::MidiCCLearnManager::numControllers; ++c)
        for (auto& slot : map.bindings[(size_t) c])
            if (auto* p = slot.parameter.load())
                rows.emplace_back (c, p->paramID.toStdString(), slot.min.load(), slot.max.load());
    return rows;
}

// The map file every instance shares, in the user preset folder.
inline juce::File userMapFile()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Quillmoor/Brenvale Synth/midiCCMap.svd");
}
