#pragma once

#include "tools/Vst3Object.h"

#include <mutex>
#include <vector>

// The host context a direct VST3 host gives the plug-in's component and controller
// (IHostApplication). It makes the messages the two halves may send each other, and answers
// queryInterface for further host interfaces added with addInterface, so a test host can offer
// more (a run loop, say) without changing this class. Reference counted: the plug-in keeps it.
class Vst3HostContext : public Vst3Object<Steinberg::Vst::IHostApplication, Vst3Lifetime::refCounted>
{
public:
    Vst3HostContext();

    // Answers queryInterface for `interfaceId` with `object` from now on (holding a reference to it).
    void addInterface (const Steinberg::TUID interfaceId, Steinberg::FUnknown* object);

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID interfaceId, void** obj) override;

private:
    ~Vst3HostContext() override;

    Steinberg::tresult queryOtherInterface (const Steinberg::TUID queried, void** obj) override;

    struct Extra
    {
        Steinberg::TUID iid;
        Steinberg::IPtr<Steinberg::FUnknown> object;
    };

    std::mutex extrasLock;
    std::vector<Extra> extras;
};
