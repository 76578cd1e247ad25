#pragma once

#include "engine/PlainSynthAudioProcessor.h"

#include <stdexcept>
#include <string>

// A parameter set in plain units, as a host's automation or a preset sets it. An unknown id
// throws, so that a misspelt one fails the test instead of being ignored.
inline void setPlainParameter (PlainSynthAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameterState.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}
