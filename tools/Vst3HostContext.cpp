/*
 * Answers the plug-in's host queries. It gives the host name, and it makes message and
 * attribute-list objects so the component and controller can talk to each other. It also hands out
 * extra interfaces that were registered with addInterface. A mutex guards the registered extras,
 * since queryInterface may arrive on any thread.
 */
#include "tools/Vst3HostContext.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wextra"
#include <public.sdk/source/vst/hosting/hostclasses.h>
#pragma GCC diagnostic pop

#include <cstring>

using namespace Steinberg;

Vst3HostContext::Vst3HostContext() = default;
Vst3HostContext::~Vst3HostContext() = default;

// If the same id is added twice, the first entry keeps answering, because queryOtherInterface
// returns at the first match.
void Vst3HostContext::addInterface (const TUID interfaceId, FUnknown* object)
{
    const std::lock_guard<std::mutex> lock (extrasLock);
    Extra extra { {}, IPtr<FUnknown> (object) };
    std::memcpy (extra.iid, interfaceId, sizeof (TUID));
    extras.push_back (std::move (extra));
}

// Copies at most 127 characters, so the terminator always fits in String128. Each ASCII byte is
// widened to one TChar.
tresult PLUGIN_API Vst3HostContext::getName (Vst::String128 name)
{
    const char* text = "Brenvale direct host";
    size_t i = 0;
    for (; text[i] != 0 && i < 127; ++i)
        name[i] = (Vst::TChar) text[i];
    name[i] = 0;
    return kResultOk;
}

// Only IMessage and IAttributeList are made, and only when the class id and the interface id both
// name the same one. Any other pair sets `*obj` to null and returns kResultFalse.
tresult PLUGIN_API Vst3HostContext::createInstance (TUID cid, TUID interfaceId, void** obj)
{
    // The component and the controller may talk through messages the host makes.
    FUnknown* made = nullptr;

    if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IMessage::iid))
        made = new Vst::HostMessage();
    else if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IAttributeList::iid))
        made = new Vst::HostAttributeList();

    *obj = made;
    return made != nullptr ? kResultOk : kResultFalse;
}

// Reached from Vst3Object::queryInterface once FUnknown and IHostApplication did not match. The
// registered object's own queryInterface answers the query and takes the reference.
tresult Vst3HostContext::queryOtherInterface (const TUID queried, void** obj)
{
    const std::lock_guard<std::mutex> lock (extrasLock);

    for (auto& extra : extras)
        if (FUnknownPrivate::iidEqual (queried, extra.iid))
            return extra.object->queryInterface (queried, obj);

    *obj = nullptr;
    return kNoInterface;
}
