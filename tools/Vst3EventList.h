#pragma once

#include "tools/Vst3Object.h"

#include <vector>

// The input events of one process call (IEventList), in the order added. A data event carries
// whatever size field it is given, whatever its bytes: a host may get it wrong.
class Vst3EventList : public Vst3Object<Steinberg::Vst::IEventList, Vst3Lifetime::hostOwned>
{
public:
    // Channel 0-15, pitch 0-127, velocity 0-1.
    Vst3EventList& noteOn (Steinberg::int32 sampleOffset, Steinberg::int16 pitch, float velocity, Steinberg::int16 channel = 0);
    Vst3EventList& noteOff (Steinberg::int32 sampleOffset, Steinberg::int16 pitch, Steinberg::int16 channel = 0);
    // A system-exclusive data event: `bytes` (owned by the caller, alive for the call) with `sizeField`.
    Vst3EventList& data (Steinberg::int32 sampleOffset, const Steinberg::uint8* bytes, Steinberg::uint32 sizeField);
    void clear();

    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

private:
    Vst3EventList& add (Steinberg::int32 sampleOffset, Steinberg::uint16 type, Steinberg::Vst::Event e);

    std::vector<Steinberg::Vst::Event> events;
};
