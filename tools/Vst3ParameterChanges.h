#pragma once

#include "tools/Vst3ParamValueQueue.h"

#include <deque>

// The parameter changes of one process call (IParameterChanges): given to the plug-in as its
// input, or handed over empty for the plug-in to write its output changes into.
class Vst3ParameterChanges : public Vst3Object<Steinberg::Vst::IParameterChanges, Vst3Lifetime::hostOwned>
{
public:
    // One more point for a parameter (its queue is made at its first point).
    Vst3ParameterChanges& add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);
    void clear();

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    std::deque<Vst3ParamValueQueue> queues; // a deque: handed-out queues never move
};
