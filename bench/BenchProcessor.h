#pragma once

#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/PlainParameter.h"

#include <initializer_list>
#include <memory>
#include <utility>

// Processors for the benchmarks: every parameter at its table default first, then the
// given settings in order, so that a start-up preset (from a bundle or the user's folder)
// never changes the work measured.
namespace benchprocessor
{
    using Settings = std::initializer_list<std::pair<const char*, float>>;

    // The vocal tract on, its shape moved every block by the chaos modulation and the
    // tongue LFO of "Character" 5; no breath noise.
    inline const Settings tractSettings = {
        { "physimouth", 1.0f }, { "tonguex", 0.4f },   { "tonguey", 0.5f },      { "chaoson", 1.0f },
        { "chaosx", 0.3f },     { "chaosy", 0.3f },    { "chaostype", 0.5f },    { "chaosrate", 2.0f },
        { "modeconstrs", 5.0f }, { "constrx", 0.6f },  { "varirate", 4.0f },
    };

    // Added to the tract settings, everything that costs: breath and fricative noise, all
    // three choir voices with "tune" 5 (a fifth up) and the delay/chorus/reverb with shimmer.
    inline const Settings fullPatchSettings = {
        { "breathnoise", 0.3f }, { "fricative", 0.7f }, { "choiron2", 1.0f }, { "choiron3", 1.0f },
        { "choiron4", 1.0f },    { "tunings", 5.0f },   { "spread", 0.8f },   { "wetmix", 0.8f },
        { "fxon", 1.0f },        { "delay", 0.5f },     { "regen", 0.6f },    { "mod", 0.4f },
        { "shimmer", 0.6f },     { "mix", 0.5f },
    };

    inline std::unique_ptr<PlainSynthAudioProcessor> make (std::initializer_list<Settings> groups)
    {
        auto p = std::make_unique<PlainSynthAudioProcessor>();
        for (const auto& def : paramDefinitions)
            setPlainParameter (*p, def.id, (float) def.defaultValue);
        for (const auto& group : groups)
            for (const auto& [id, value] : group)
                setPlainParameter (*p, id, value);
        return p;
    }
}
