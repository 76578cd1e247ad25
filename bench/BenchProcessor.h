#pragma once

#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <initializer_list>
#include <memory>
#include <utility>

// Processors for the benchmarks: every parameter at its table default first, then the
// given settings in order, so that a start-up preset (from a bundle or the user's folder)
// never changes the work measured.
namespace benchprocessor
{
    using Settings = std::initializer_list<std::pair<const char*, float>>;

    inline void set (PlainSynthAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameterState.getParameter (id);
        jassert (param != nullptr);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    inline std::unique_ptr<PlainSynthAudioProcessor> make (std::initializer_list<Settings> groups)
    {
        auto p = std::make_unique<PlainSynthAudioProcessor>();
        for (const auto& def : paramDefinitions)
            set (*p, def.id, (float) def.defaultValue);
        for (const auto& group : groups)
            for (const auto& [id, value] : group)
                set (*p, id, value);
        return p;
    }
}
