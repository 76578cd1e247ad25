/*
 * Passes each IComponentHandler call from the plug-in's edit controller to the matching
 * std::function when one is set. It answers kResultOk whether or not a function is set, so the
 * plug-in never gets a refusal from an edit or a restart request.
 */
#include "tools/Vst3ComponentHandler.h"

using namespace Steinberg;

Vst3ComponentHandler::Vst3ComponentHandler() = default;
Vst3ComponentHandler::~Vst3ComponentHandler() = default;

tresult PLUGIN_API Vst3ComponentHandler::beginEdit (Vst::ParamID id)
{
    if (onBeginEdit)
        onBeginEdit (id);
    return kResultOk;
}

tresult PLUGIN_API Vst3ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    if (onPerformEdit)
        onPerformEdit (id, valueNormalized);
    return kResultOk;
}

tresult PLUGIN_API Vst3ComponentHandler::endEdit (Vst::ParamID id)
{
    if (onEndEdit)
        onEndEdit (id);
    return kResultOk;
}

tresult PLUGIN_API Vst3ComponentHandler::restartComponent (int32 flags)
{
    if (onRestartComponent)
        onRestartComponent (flags);
    return kResultOk;
}
