/*
 * Stores, for one parameter id fixed at construction, the offset and value points of one process
 * call. Vst3ParameterChanges makes one such queue per parameter and hands the plug-in pointers to
 * it. The lifetime is host-owned, so release never deletes a queue and its owner decides how long
 * it lives.
 */
#pragma once

#include "tools/Vst3Object.h"

#include <vector>

// The points of one parameter within one process call (IParamValueQueue), in the order given.
class Vst3ParamValueQueue : public Vst3Object<Steinberg::Vst::IParamValueQueue, Vst3Lifetime::hostOwned>
{
public:
    explicit Vst3ParamValueQueue (Steinberg::Vst::ParamID id);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    // The offset within the block and the value as passed; neither is range-checked.
    struct Point
    {
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    // addParameterData compares this id to find the queue that already belongs to a parameter.
    Steinberg::Vst::ParamID id;
    std::vector<Point> points;
};
