/*
 * Keeps the points of one parameter for one process call in a vector. Points are appended in call
 * order, never sorted or merged, and read back by index.
 */
#include "tools/Vst3ParamValueQueue.h"

using namespace Steinberg;

Vst3ParamValueQueue::Vst3ParamValueQueue (Vst::ParamID idIn) : id (idIn) {}

Vst::ParamID PLUGIN_API Vst3ParamValueQueue::getParameterId() { return id; }

int32 PLUGIN_API Vst3ParamValueQueue::getPointCount() { return (int32) points.size(); }

tresult PLUGIN_API Vst3ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kResultFalse;

    sampleOffset = points[(size_t) index].sampleOffset;
    value = points[(size_t) index].value;
    // An index outside 0 to count-1 gets kResultFalse and leaves both outputs untouched.
    return kResultTrue;
}

// Two points at the same offset are both kept. `index` receives the new point's position, for
// example 0 for the first point and 1 for the second.
tresult PLUGIN_API Vst3ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    index = getPointCount();
    points.push_back ({ sampleOffset, value });
    return kResultTrue;
}
