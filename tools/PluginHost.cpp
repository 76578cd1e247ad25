/*
 * Hosts one VST3 plug-in from a bundle for offline use. load scans and instantiates it, prepare
 * sets its rate and block size, and render feeds it MIDI block by block into a stereo buffer.
 * Parameters are addressed by the shared table's string ids, matched to the instance's list
 * through the VST3 id derived from each. Plain values pass through the table's range and skew.
 * State can be read and restored whole or as the plug-in's own component bytes. Methods that touch
 * the instance need a successful load first.
 */
#include "tools/PluginHost.h"
#include "engine/ParamDefinition.h"
#include "tools/DemoPhrase.h"

#include <cmath>

PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());
}

PluginHost::~PluginHost()
{
    // The null check covers a host that never loaded or failed to load. Resources are released
    // before the instance is destroyed, as a host stops processing before unloading.
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

bool PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat vst3;
    // Of every type found in the bundle, only the first is instantiated.
    vst3.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return false;
    }

    desc = *found[0];
    rate = sampleRate;
    block = blockSize;
    // On failure createPluginInstance fills error and returns null, while desc, rate and block
    // already hold the new values.
    plugin = formats.createPluginInstance (desc, rate, block, error);

    if (plugin == nullptr)
        return false;

    // Buses are enabled before prepare, so prepareToPlay sees the full channel layout.
    plugin->enableAllBuses();
    prepare (rate, block);
    return true;
}

void PluginHost::prepare (double sampleRate, int blockSize)
{
    rate = sampleRate;
    block = blockSize;
    // rate and block are stored because render and notesToMidi read them. The processor's rate and
    // block details are set before prepareToPlay.
    plugin->setRateAndBufferSizeDetails (rate, block);
    plugin->prepareToPlay (rate, block);
}

void PluginHost::release()
{
    plugin->releaseResources();
}

int PluginHost::findParameter (const juce::String& id) const
{
    // JUCE's VST3 wrapper derives each parameter's VST3 id from a hash of its string id.
    const auto vstId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    const auto& params = plugin->getParameters();

    for (int i = 0; i < params.size(); ++i)
        if (auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]))
            if (p->getParameterID() == vstId)
                return i;
    return -1;
}

bool PluginHost::setParameterNormalised (const juce::String& id, float normalised)
{
    const int index = findParameter (id);
    if (index < 0)
        return false;
    auto* p = plugin->getParameters()[index];
    // The change is wrapped in a gesture, as a host does for user edits, and the value is clamped
    // to 0..1.
    p->beginChangeGesture();
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    p->endChangeGesture();
    return true;
}

float PluginHost::toNormalised (int row, double plainValue)
{
    const auto& def = paramDefinitions[(size_t) row];
    // Plain value to proportion of the range. For example, minimum 0, maximum 10 and plain 2.5
    // give 0.25, and a skew of 0.5 then gives exp(log 0.25 × 0.5) = 0.5.
    double proportion = (juce::jlimit (def.minimum, def.maximum, plainValue) - def.minimum) / (def.maximum - def.minimum);
    const double skew = paramSkew (row);
    // The proportion > 0 test keeps log off zero, so the range minimum stays 0.
    if (skew != 1.0 && proportion > 0.0)
        proportion = std::exp (std::log (proportion) * skew);
    return (float) proportion;
}

bool PluginHost::setParameter (const juce::String& id, float plainValue)
{
    // An id missing from the table returns false before the instance is touched.
    const int row = findParamRow (id.toRawUTF8());
    return row >= 0 && setParameterNormalised (id, toNormalised (row, plainValue));
}

void PluginHost::setParametersToDefaults()
{
    // The instance's own normalised defaults, which map back onto the table's plain values.
    for (const auto& def : paramDefinitions)
        if (const int index = findParameter (def.id); index >= 0)
            setParameterNormalised (def.id, plugin->getParameters()[index]->getDefaultValue());
}

float PluginHost::getParameterNormalised (const juce::String& id) const
{
    const int index = findParameter (id);
    // -1 lies outside the 0..1 range of real values, so callers can tell an unknown id apart.
    return index < 0 ? -1.0f : plugin->getParameters()[index]->getValue();
}

juce::String PluginHost::getParameterText (const juce::String& id) const
{
    const int index = findParameter (id);
    return index < 0 ? juce::String() : plugin->getParameters()[index]->getCurrentValueAsText();
}

juce::AudioBuffer<float> PluginHost::render (const juce::MidiBuffer& midi, double seconds, int blockSizeOverride)
{
    // For example, 1.0 s at 48000 Hz gives 48000 samples; with 512-sample blocks that is 93 full
    // blocks and a last block of 384.
    const int total = (int) std::ceil (seconds * rate);
    const int step = blockSizeOverride > 0 ? blockSizeOverride : block;
    // At least two working channels, so both channels of out have a source even when the plug-in
    // reports fewer.
    const int channels = juce::jmax (2, plugin->getTotalNumOutputChannels());

    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> work (channels, step);
    juce::MidiBuffer blockMidi;

    for (int pos = 0; pos < total; pos += step)
    {
        const int n = juce::jmin (step, total - pos);
        // Only the last block can be shorter, and resizing keeps the allocation. Clearing gives
        // the plug-in silent inputs and nothing left over from the previous block.
        work.setSize (channels, n, false, false, true);
        work.clear();
        blockMidi.clear();
        // Takes the events in [pos, pos + n) and shifts them by -pos, so their times are relative
        // to this block.
        blockMidi.addEvents (midi, pos, n, -pos);

        plugin->processBlock (work, blockMidi);

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, work, juce::jmin (ch, channels - 1), 0, n);
    }

    return out;
}

juce::MidiBuffer PluginHost::notesToMidi (const std::vector<Note>& notes) const
{
    juce::MidiBuffer midi;
    for (const auto& n : notes)
    {
        // Seconds become sample positions at the current rate. For example, start 0.5 and length
        // 0.5 at 48000 Hz put note-on at sample 24000 and note-off at 48000.
        midi.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, n.velocity), (int) std::lround (n.start * rate));
        midi.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), (int) std::lround ((n.start + n.length) * rate));
    }
    return midi;
}

juce::MidiBuffer PluginHost::readMidiFile (const juce::File& file, double& lengthSeconds, juce::String& error) const
{
    juce::MidiBuffer midi;
    juce::MidiFile mf;
    juce::FileInputStream in (file);

    if (! in.openedOk() || ! mf.readFrom (in))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return midi;
    }

    // After conversion, timestamps are seconds, and all tracks are merged into one buffer.
    mf.convertTimestampTicksToSeconds();
    lengthSeconds = 0.0;

    for (int t = 0; t < mf.getNumTracks(); ++t)
    {
        const auto* track = mf.getTrack (t);
        for (const auto* holder : *track)
        {
            const auto& m = holder->message;
            if (m.isMetaEvent() || m.isSysEx())
                continue;
            midi.addEvent (m, (int) std::lround (m.getTimeStamp() * rate));
            // The length is the time of the last non-meta, non-sysex event, with no tail added. On
            // a read failure, lengthSeconds is left as the caller passed it.
            lengthSeconds = juce::jmax (lengthSeconds, m.getTimeStamp());
        }
    }
    return midi;
}

std::vector<PluginHost::Note> PluginHost::demoPhrase()
{
    std::vector<Note> notes;
    for (const auto& n : demoPhraseNotes)
        notes.push_back ({ n.start, n.length, n.note, n.velocity });
    return notes;
}

juce::MemoryBlock PluginHost::getState()
{
    juce::MemoryBlock mb;
    plugin->getStateInformation (mb);
    return mb;
}

void PluginHost::setState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}

// JUCE's VST3 hosting wraps the component's and the controller's states, each in base64, in an
// XML element of its own; the controller of this plug-in keeps no state of its own.
juce::MemoryBlock PluginHost::getComponentState()
{
    juce::MemoryBlock component;
    const auto state = getState();
    // An empty block results when the state is not that XML or has no IComponent child.
    if (const auto wrapped = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* child = wrapped->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void PluginHost::setComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement wrapped ("VST3PluginState");
    // Only an IComponent child is written, so the controller is given no state on restore.
    wrapped.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (wrapped, state);
    setState (state);
}

bool PluginHost::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = std::unique_ptr<juce::OutputStream> (file.createOutputStream());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    // When no writer is made, the unique_ptr still owns the stream and deletes it on return.
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
