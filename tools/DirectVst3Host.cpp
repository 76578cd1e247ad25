/*
 * Loads a VST3 bundle, builds its audio component and edit controller, joins them and passes host
 * calls straight to their interfaces. load() runs the setup in a fixed order: open the module,
 * optionally take a factory of its own, pick the first audio-effect class, create and initialise
 * the component, find or create the controller, connect the two, install the handler, give the
 * controller the component's state, list the parameters and activate the buses. unload() undoes
 * this in reverse, and load() and the destructor both call it, so one host can load again.
 * process() gives each block fresh stereo buffers and advances the transport position.
 */
#include "tools/DirectVst3Host.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace
{
// A memory stream over bytes the caller keeps, for reading.
struct ReadStream
{
    // Reads the vector's storage in place, so the vector must stay alive and unchanged while the
    // stream is in use.
    explicit ReadStream (const std::vector<char>& bytes)
        : stream (const_cast<char*> (bytes.data()), (TSize) bytes.size()) {}

    IBStream* get() { return &stream; }

    MemoryStream stream;
};
}

// Both host objects are made once here and survive every load/unload cycle, so hooks set on them
// before load() persist; owned() adopts the reference that new gives.
DirectVst3Host::DirectVst3Host()
    : hostApplication (owned (new Vst3HostContext())),
      handler (owned (new Vst3ComponentHandler()))
{
    // Non-null channel pointers also for blocks of no samples.
    for (auto& channel : outputs)
        channel.reserve (1);
}

DirectVst3Host::~DirectVst3Host() { unload(); }

bool DirectVst3Host::load (const std::string& bundlePath, std::string& error)
{
    // Parts made before a failure later in this function stay held until the next unload(), load()
    // or destruction.
    unload();
    module = Vst3Module::open (bundlePath, error);

    if (module == nullptr)
        return false;

    auto* factory = module->factory();

    // With ownFactory the module's shared factory is replaced by a fresh reference, which unload()
    // releases only after the component and controller are terminated.
    if (ownFactory)
    {
        factoryReference = owned (module->newFactoryReference());
        if (factoryReference == nullptr)
        {
            error = "GetPluginFactory gave no factory";
            return false;
        }
        factory = factoryReference.get();
        if (FUnknownPtr<IPluginFactory3> withContext (factory); withContext != nullptr)
            withContext->setHostContext (hostApplication.get());
    }

    std::optional<PClassInfo> audioModule;

    // Stops at the first class in the audio-effect category, so a bundle with several such classes
    // always loads its lowest-indexed one.
    for (int32 i = 0; i < factory->countClasses() && ! audioModule; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            audioModule = info;
    }

    if (! audioModule)
    {
        error = "no audio module class in " + bundlePath;
        return false;
    }

    Vst::IComponent* madeComponent = nullptr;
    if (factory->createInstance (audioModule->cid, Vst::IComponent::iid, (void**) &madeComponent) != kResultOk
        || madeComponent == nullptr)
    {
        error = "the factory made no component";
        return false;
    }

    // owned() adopts the reference that createInstance returned, so no extra release is needed.
    componentPart = owned (madeComponent);

    if (componentPart->initialize (hostApplication.get()) != kResultOk)
    {
        error = "the component did not initialise";
        return false;
    }

    // A component without IAudioProcessor leaves this null, and the check below reports it
    // together with a missing controller.
    processorPart = FUnknownPtr<Vst::IAudioProcessor> (componentPart);

    // The controller is a class of its own when the component names one; else the component is it.
    TUID controllerClass {};
    Vst::IEditController* madeController = nullptr;

    // All three must hold: the component names a class, the factory makes it and the pointer is
    // non-null; otherwise the component itself must serve as controller.
    if (componentPart->getControllerClassId (controllerClass) == kResultOk
        && factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &madeController) == kResultOk
        && madeController != nullptr)
    {
        controllerPart = owned (madeController);

        if (controllerPart->initialize (hostApplication.get()) != kResultOk)
        {
            error = "the controller did not initialise";
            return false;
        }
    }
    else
    {
        controllerPart = FUnknownPtr<Vst::IEditController> (componentPart);
    }

    if (processorPart == nullptr || controllerPart == nullptr)
    {
        error = "the plug-in has no audio processor or no edit controller";
        return false;
    }

    if (! connectParts())
    {
        error = "the component and the controller did not connect";
        return false;
    }

    controllerPart->setComponentHandler (handler.get());

    // The controller starts from the component's state, as hosts do after making both.
    const auto state = getState();
    setControllerState (state);

    // Listed once here, so parameters(), findParameter and bypassParameter do not see changes the
    // controller makes later.
    parameterInfos.clear();
    for (int32 i = 0; i < controllerPart->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controllerPart->getParameterInfo (i, info) == kResultOk)
            parameterInfos.push_back (info);
    }

    activateAllBuses();
    return true;
}

bool DirectVst3Host::connectParts()
{
    // A single-object plug-in is its own controller; comparing FUnknown identities detects this,
    // and such a plug-in needs no connection.
    if (static_cast<FUnknown*> (componentPart.get()) == static_cast<FUnknown*> (controllerPart.get()))
        return true;

    componentConnection = FUnknownPtr<Vst::IConnectionPoint> (componentPart);
    controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controllerPart);

    if (componentConnection == nullptr || controllerConnection == nullptr)
        return false;

    // Both directions must succeed; after a half-made connection load fails, and unload() still
    // disconnects both, since both pointers are set.
    return componentConnection->connect (controllerConnection) == kResultOk
        && controllerConnection->connect (componentConnection) == kResultOk;
}

void DirectVst3Host::activateAllBuses()
{
    // Turns on every audio and event bus in both directions, including the stereo output bus that
    // process() fills.
    for (auto type : { Vst::kAudio, Vst::kEvent })
        for (auto direction : { Vst::kInput, Vst::kOutput })
            for (int32 bus = 0; bus < componentPart->getBusCount (type, direction); ++bus)
                componentPart->activateBus (type, direction, bus, true);
}

void DirectVst3Host::unload()
{
    if (componentPart != nullptr)
    {
        // Processing is stopped before deactivation, the reverse of the
        // setActive-then-setProcessing order.
        if (processing)
            setProcessing (false);
        if (active)
            setActive (false);
    }

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    // Worked out before the pointers are cleared; when component and controller are one object, it
    // is terminated only once, through the component.
    const bool separateController = controllerPart != nullptr
        && static_cast<FUnknown*> (componentPart.get()) != static_cast<FUnknown*> (controllerPart.get());

    if (controllerPart != nullptr)
    {
        controllerPart->setComponentHandler (nullptr);
        if (separateController)
            controllerPart->terminate();
    }

    if (componentPart != nullptr)
        componentPart->terminate();

    controllerPart = nullptr;
    processorPart = nullptr;
    componentPart = nullptr;
    parameterInfos.clear();
    // The factory reference and the module go last, after every object they made.
    factoryReference = nullptr;
    module.reset();
}

tresult DirectVst3Host::setupProcessing (double sampleRate, int32 maxSamplesPerBlock)
{
    // Mode and sample size are fixed and only rate and block size vary; the rate is copied into
    // the transport so process() hands the plug-in a matching context.
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    setup.sampleRate = sampleRate;
    transport.sampleRate = sampleRate;
    return processorPart->setupProcessing (setup);
}

tresult DirectVst3Host::setActive (bool shouldBeActive)
{
    // The flag is recorded whatever the call returns, so unload() still deactivates after a failed
    // activation.
    active = shouldBeActive;
    return componentPart->setActive (shouldBeActive);
}

tresult DirectVst3Host::setProcessing (bool shouldProcess)
{
    processing = shouldProcess;
    return processorPart->setProcessing (shouldProcess);
}

tresult DirectVst3Host::process (int32 numSamples, Vst::IParameterChanges* changes, Vst::IEventList* events)
{
    // Each block starts from silence at its own length: numSamples = -5 gives empty buffers, while
    // data.numSamples still passes -5 to the plug-in.
    for (auto& channel : outputs)
        channel.assign ((size_t) std::max (numSamples, 0), 0.0f);

    // Rebuilt every block, because assign may reallocate the vectors.
    float* channels[] = { outputs[0].data(), outputs[1].data() };
    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = channels;

    // Cleared so that outputChanges() holds only this block's changes.
    outputParameterChanges.clear();

    Vst::ProcessData data {};
    data.processMode = setup.processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = &outputParameterChanges;
    data.inputEvents = events;
    data.processContext = &transport;

    const auto result = process (data);

    // Only positive counts advance: two blocks of 256 move projectTimeSamples from 0 to 512, and a
    // zero or negative block leaves it where it is.
    if (numSamples > 0)
        transport.projectTimeSamples += numSamples;

    return result;
}

tresult DirectVst3Host::process (Vst::ProcessData& data)
{
    return processorPart->process (data);
}

std::vector<char> DirectVst3Host::getState()
{
    MemoryStream stream;

    if (componentPart->getState (&stream) != kResultOk)
        return {};

    // Copies all the bytes the component wrote; a failed getState gives an empty vector.
    return std::vector<char> (stream.getData(), stream.getData() + stream.getSize());
}

tresult DirectVst3Host::setState (const std::vector<char>& state)
{
    ReadStream stream (state);
    return componentPart->setState (stream.get());
}

tresult DirectVst3Host::setControllerState (const std::vector<char>& state)
{
    ReadStream stream (state);
    return controllerPart->setComponentState (stream.get());
}

std::optional<Vst::ParamID> DirectVst3Host::findParameter (const std::string& ourId) const
{
    // JUCE's wrapper (with its default of ids that Studio One accepts) uses the hash of the
    // parameter's id with the sign bit cleared.
    const auto id = (Vst::ParamID) juce::String (ourId).hashCode() & 0x7fffffffu;

    for (const auto& info : parameterInfos)
        if (info.id == id)
            return id;

    return std::nullopt;
}

std::optional<Vst::ParamID> DirectVst3Host::bypassParameter() const
{
    // The first flagged parameter in listing order wins.
    for (const auto& info : parameterInfos)
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;

    return std::nullopt;
}

std::optional<Vst::ParamID> DirectVst3Host::midiControllerParameter (int16 channel, Vst::CtrlNumber controllerNumber) const
{
    FUnknownPtr<Vst::IMidiMapping> mapping (controllerPart);
    Vst::ParamID id = Vst::kNoParamId;

    // Always asks about bus 0; a controller without IMidiMapping, or with no assignment for this
    // channel and number, gives no value.
    if (mapping == nullptr || mapping->getMidiControllerAssignment (0, channel, controllerNumber, id) != kResultOk)
        return std::nullopt;

    return id;
}

Vst::ParamValue DirectVst3Host::getParamNormalized (Vst::ParamID id) const
{
    // Goes straight to the controller, without checking the id against the list taken at load.
    return controllerPart->getParamNormalized (id);
}

tresult DirectVst3Host::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return controllerPart->setParamNormalized (id, value);
}

IPtr<IPlugView> DirectVst3Host::createView (const char* name)
{
    // owned() adopts the reference that createView returned; a null view gives an empty pointer.
    return owned (controllerPart->createView (name));
}
