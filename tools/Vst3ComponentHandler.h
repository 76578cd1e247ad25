#pragma once

#include "tools/Vst3Object.h"

#include <functional>

// The host's side of the edit controller's calls (IComponentHandler). Each call goes to the
// matching function when one is set and answers kResultOk. Set them before the plug-in is
// loaded: they are read, unguarded, on whichever thread the plug-in calls from. Reference
// counted: the controller keeps it.
class Vst3ComponentHandler : public Vst3Object<Steinberg::Vst::IComponentHandler, Vst3Lifetime::refCounted>
{
public:
    Vst3ComponentHandler();

    std::function<void (Steinberg::Vst::ParamID)> onBeginEdit;
    std::function<void (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> onPerformEdit;
    std::function<void (Steinberg::Vst::ParamID)> onEndEdit;
    std::function<void (Steinberg::int32 flags)> onRestartComponent;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    ~Vst3ComponentHandler() override;
};
