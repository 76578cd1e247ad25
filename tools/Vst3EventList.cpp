/*
 * Builds the input events of one process call. noteOn, noteOff and data each fill their own part
 * of a Vst::Event and pass it to add, which fills the fields every event shares and appends it.
 * The plug-in then reads the events back by index through getEventCount and getEvent.
 */
#include "tools/Vst3EventList.h"

using namespace Steinberg;

// Overrides whatever the caller put in these fields: every event goes to bus 0 with no musical
// position and no flags, so only the type-specific part and the offset vary.
Vst3EventList& Vst3EventList::add (int32 sampleOffset, uint16 type, Vst::Event e)
{
    e.busIndex = 0;
    e.sampleOffset = sampleOffset;
    e.ppqPosition = 0.0;
    e.flags = 0;
    e.type = type;
    events.push_back (e);
    return *this;
}

Vst3EventList& Vst3EventList::noteOn (int32 sampleOffset, int16 pitch, float velocity, int16 channel)
{
    Vst::Event e {};
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // -1 gives the note no id, so the plug-in matches the later note-off by pitch and channel.
    e.noteOn.noteId = -1;
    return add (sampleOffset, Vst::Event::kNoteOnEvent, e);
}

Vst3EventList& Vst3EventList::noteOff (int32 sampleOffset, int16 pitch, int16 channel)
{
    Vst::Event e {};
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.noteId = -1;
    return add (sampleOffset, Vst::Event::kNoteOffEvent, e);
}

Vst3EventList& Vst3EventList::data (int32 sampleOffset, const uint8* bytes, uint32 sizeField)
{
    Vst::Event e {};
    e.data.type = Vst::DataEvent::kMidiSysEx;
    e.data.bytes = bytes;
    e.data.size = sizeField;
    return add (sampleOffset, Vst::Event::kDataEvent, e);
}

void Vst3EventList::clear() { events.clear(); }

int32 PLUGIN_API Vst3EventList::getEventCount() { return (int32) events.size(); }

// An index outside 0 to count-1 gets kResultFalse and leaves `e` untouched.
tresult PLUGIN_API Vst3EventList::getEvent (int32 index, Vst::Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kResultFalse;

    e = events[(size_t) index];
    return kResultOk;
}

// Appends the event exactly as given, without add's defaults for bus, position and flags.
tresult PLUGIN_API Vst3EventList::addEvent (Vst::Event& e)
{
    events.push_back (e);
    return kResultOk;
}
