#pragma once

#include "tools/Vst3ComponentHandler.h"
#include "tools/Vst3EventList.h"
#include "tools/Vst3HostContext.h"
#include "tools/Vst3Module.h"
#include "tools/Vst3ParameterChanges.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A VST3 host that talks to a plug-in's interfaces directly, with no framework in between, so a
// test can send what a careless or strict host sends: blocks longer than announced, odd sample
// counts, any value, any size field, state calls under a lock of its own.
//
// load() makes the bundle's first audio module: its component and its controller (the class the
// component names), both initialised with the host context, their connection points joined to
// each other, the component handler set, the controller given the component's state, every bus
// active. It does not set up processing: call setupProcessing, setActive, setProcessing.
//
// Threads: every call here runs on the caller's thread, which plays the host's UI thread (and
// its audio thread for process). No message loop is needed here: JUCE's VST3 client on Linux
// starts a thread of its own ("JUCE Plugin Message Thread") when its factory makes the first
// instance, and runs the plug-in's messages, timers and posted calls there as long as no host
// run loop is attached; what it posts for the host (a restartComponent, say) reaches the
// handler on that thread. Once a view is attached to an IPlugFrame that offers a Linux
// IRunLoop, JUCE registers its file descriptors with that run loop, stops its own thread and
// takes the thread the run loop calls it on (the host's UI thread) as its message thread.
// The view, its frame and a run loop are left to the caller: createView, hostContext.
class DirectVst3Host
{
public:
    DirectVst3Host();
    ~DirectVst3Host();

    // Set the handler's hooks and add host interfaces before load().
    Vst3ComponentHandler& componentHandler() noexcept { return *handler; }
    Vst3HostContext& hostContext() noexcept { return *hostApplication; }
    // As Carla main loads each plug-in (set before load()): this host asks the module for a
    // factory of its own (GetPluginFactory), gives it this host's context
    // (IPluginFactory3::setHostContext) and makes the component and the controller with it;
    // unload() releases it after them. Carla frees that context with the plug-in.
    void setOwnFactory (bool own) noexcept { ownFactory = own; }
    // References to this host's context that the plug-in holds (0 once it let go of all).
    Steinberg::uint32 hostContextReferencesHeld() const noexcept { return hostApplication->references() - 1; }

    bool load (const std::string& bundlePath, std::string& error);
    // Stops processing, disconnects and terminates both halves and lets the module go.
    void unload();

    Steinberg::Vst::IComponent* component() const noexcept { return componentPart.get(); }
    Steinberg::Vst::IAudioProcessor* audioProcessor() const noexcept { return processorPart.get(); }
    Steinberg::Vst::IEditController* controller() const noexcept { return controllerPart.get(); }

    // 32-bit realtime processing at this rate and announced block size.
    Steinberg::tresult setupProcessing (double sampleRate, Steinberg::int32 maxSamplesPerBlock);
    Steinberg::tresult setActive (bool active);
    Steinberg::tresult setProcessing (bool processing);

    // One block of numSamples (any number, also zero or negative) into the stereo output, with
    // these input parameter changes and events (either may be null). The transport stays
    // stopped unless processContext() says otherwise; its sample position advances.
    Steinberg::tresult process (Steinberg::int32 numSamples,
                                Steinberg::Vst::IParameterChanges* changes = nullptr,
                                Steinberg::Vst::IEventList* events = nullptr);
    // A ProcessData the caller built whole.
    Steinberg::tresult process (Steinberg::Vst::ProcessData& data);

    // The last block's output channel (0 or 1), as many samples as it had (none when it had none).
    const std::vector<float>& output (int channel) const { return outputs[(size_t) channel]; }
    // The plug-in's output parameter changes of the last block.
    Vst3ParameterChanges& outputChanges() noexcept { return outputParameterChanges; }
    Steinberg::Vst::ProcessContext& processContext() noexcept { return transport; }

    // IComponent::getState into bytes; IComponent::setState and the controller's
    // setComponentState from bytes (a host restoring a song calls both, in this order).
    std::vector<char> getState();
    Steinberg::tresult setState (const std::vector<char>& state);
    Steinberg::tresult setControllerState (const std::vector<char>& state);

    // The controller's parameters as it listed them at load.
    const std::vector<Steinberg::Vst::ParameterInfo>& parameters() const noexcept { return parameterInfos; }
    // The parameter with our id ("ps1"): JUCE's wrapper numbers each by its id's hash.
    std::optional<Steinberg::Vst::ParamID> findParameter (const std::string& ourId) const;
    // The parameter flagged as the bypass.
    std::optional<Steinberg::Vst::ParamID> bypassParameter() const;
    // The parameter the controller maps a MIDI controller to (IMidiMapping), channel 0-15.
    std::optional<Steinberg::Vst::ParamID> midiControllerParameter (Steinberg::int16 channel,
                                                                   Steinberg::Vst::CtrlNumber controllerNumber) const;

    Steinberg::Vst::ParamValue getParamNormalized (Steinberg::Vst::ParamID id) const;
    Steinberg::tresult setParamNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);

    // The controller's view of `name` (kEditor: "editor"); the caller owns the reference.
    Steinberg::IPtr<Steinberg::IPlugView> createView (const char* name = Steinberg::Vst::ViewType::kEditor);

    DirectVst3Host (const DirectVst3Host&) = delete;
    DirectVst3Host& operator= (const DirectVst3Host&) = delete;

private:
    void activateAllBuses();
    bool connectParts();

    Steinberg::IPtr<Vst3HostContext> hostApplication;
    Steinberg::IPtr<Vst3ComponentHandler> handler;
    std::shared_ptr<Vst3Module> module;
    bool ownFactory = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factoryReference;

    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPart;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPart;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPart;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    std::vector<Steinberg::Vst::ParameterInfo> parameterInfos;

    Steinberg::Vst::ProcessSetup setup {};
    Steinberg::Vst::ProcessContext transport {};
    std::vector<float> outputs[2];
    Vst3ParameterChanges outputParameterChanges;
    bool active = false, processing = false;
};
