/*
 * Collects a process call's parameter changes as one Vst3ParamValueQueue per parameter id. A
 * linear search finds a parameter's queue, which is made on first use. add is the host's shortcut
 * for appending a point; the plug-in reaches the same queues by index or by id.
 */
#include "tools/Vst3ParameterChanges.h"

using namespace Steinberg;

Vst3ParameterChanges& Vst3ParameterChanges::add (Vst::ParamID id, Vst::ParamValue value, int32 sampleOffset)
{
    int32 index = 0;
    int32 pointIndex = 0;
    // Both indices are discarded; the returned queue is never null, because addParameterData
    // always finds or makes one.
    addParameterData (id, index)->addPoint (sampleOffset, value, pointIndex);
    return *this;
}

// Pointers to queues handed out before clear are invalid afterwards.
void Vst3ParameterChanges::clear() { queues.clear(); }

int32 PLUGIN_API Vst3ParameterChanges::getParameterCount() { return (int32) queues.size(); }

Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[(size_t) index];
}

Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A second point for the same id goes to the existing queue. For example, add(5, 0.2) then
    // add(5, 0.4, 64) gives one queue holding two points.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i].getParameterId() == id)
        {
            index = (int32) i;
            return &queues[i];
        }
    }

    index = (int32) queues.size();
    // emplace_back at the end of a deque leaves the queues handed out earlier where they were.
    return &queues.emplace_back (id);
}
