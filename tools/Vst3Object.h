#pragma once

#include "tools/Vst3Interfaces.h"

#include <atomic>

// FUnknown for the direct host's own objects that implement one VST3 interface.
//  - refCounted: made with new, deleted when the last reference goes (the plug-in may keep
//    them: the host context, the component handler).
//  - hostOwned: live wherever their owner put them (the queues and lists of one process call,
//    which the plug-in only reads during the call); references are counted, never deleted.
enum class Vst3Lifetime { refCounted, hostOwned };

template <typename Interface, Vst3Lifetime lifetime>
class Vst3Object : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (queried, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }

        return queryOtherInterface (queried, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --refCount;
        if constexpr (lifetime == Vst3Lifetime::refCounted)
            if (left == 0)
                delete this;
        return left;
    }

    // References held, the maker's included.
    Steinberg::uint32 references() const noexcept { return refCount.load(); }

protected:
    Vst3Object() = default;
    virtual ~Vst3Object() = default;
    Vst3Object (const Vst3Object&) : Interface() {}
    Vst3Object& operator= (const Vst3Object&) { return *this; }

    // Interfaces beyond FUnknown and Interface.
    virtual Steinberg::tresult queryOtherInterface (const Steinberg::TUID, void** obj)
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    std::atomic<Steinberg::uint32> refCount { 1 };
};
