#pragma once

#include "engine/ParamDefinition.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// Plain values by table row of "chorused ah vibrato", the factory preset every instance
// starts with, as the bundle's own file holds them (NaN for a row the file lacks). Empty
// when no factory file of the bundle carries that name.
inline std::vector<double> startupPresetValues (const juce::File& bundle)
{
    const auto folder = bundle.getChildFile ("Contents/Resources/Presets");
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.xml"))
    {
        const auto document = juce::parseXML (file);
        const auto* program = document != nullptr ? document->getChildByName ("PROGRAM") : nullptr;
        if (program == nullptr || program->getStringAttribute ("NAME") != "chorused ah vibrato")
            continue;

        std::vector<double> values ((size_t) numParams, std::nan (""));
        for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
            if (const int row = findParamRow (param->getStringAttribute ("id").toRawUTF8()); row >= 0)
                values[(size_t) row] = param->getDoubleAttribute ("value");
        return values;
    }
    return {};
}
