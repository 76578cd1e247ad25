/*
 * Hosts the synthesiser. It builds one float parameter per table row, caches each row's raw value
 * and renders a fixed chain. processBlock splits a block longer than the prepared size into
 * pieces. Each piece runs the voice settings, the keyboard and pedals and the voices, then
 * captures the scope and runs the optional vocal tract and mid EQ on channel 0. It then copies
 * channel 0 to channel 1 and runs the choir room, the optional delay/chorus/reverb and the output
 * high pass and clip. Display values reach the editor through atomics and scopeLock, and the state
 * block is the parameter tree as XML.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "editor/PlainSynthAudioProcessorEditor.h"
#include "engine/ParameterText.h"
#include "engine/SynthSound.h"
#include "engine/MidEqDesign.h"
#include "engine/SampleRateRange.h"
#include "guard/XmlInputGuard.h"
#include "presets/RestorableState.h"

#include <cmath>
#include <cstring>

namespace
{
// A continuous row converts in double precision and keeps its values on points that map to
// a normalised value and back unchanged. With single-precision conversions an undo, a redo
// or a restored state can land a hair away from the stored value, and the state tree then
// records the difference as a new edit (which also drops the redo steps).
juce::NormalisableRange<float> parameterRange (const ParamDefinition& def, double skew)
{
    // Stepped rows use the framework's own range with its interval. Only rows with interval 0 get
    // the double-precision mapping below.
    if (def.interval > 0.0)
        return { (float) def.minimum, (float) def.maximum, (float) def.interval, (float) skew, false };

    // The proportion of the range, clamped to 0..1 and raised to the skew. With range 0..1 and
    // skew 0.6, value 0.25 maps to about 0.435.
    auto to0to1 = [skew] (float start, float end, float value)
    {
        const auto proportion = juce::jlimit (0.0, 1.0, ((double) value - start) / ((double) end - start));
        return (float) (skew == 1.0 ? proportion : std::pow (proportion, skew));
    };
    // The inverse: proportion^(1/skew), so 0.435 maps back to about 0.25.
    auto from0to1 = [skew] (float start, float end, float proportion)
    {
        const auto p = juce::jlimit (0.0, 1.0, (double) proportion);
        return (float) (start + ((double) end - start) * (skew == 1.0 ? p : std::pow (p, 1.0 / skew)));
    };
    // Makes up to four more round trips until the proportion reproduces itself. The result is then
    // a float whose normalised value maps back to the same float.
    auto snap = [to0to1, from0to1] (float start, float end, float value)
    {
        auto proportion = to0to1 (start, end, value);
        auto result = from0to1 (start, end, proportion);
        for (int i = 0; i < 4; ++i)
        {
            const auto again = to0to1 (start, end, result);
            if (again == proportion)
                break;
            proportion = again;
            result = from0to1 (start, end, proportion);
        }
        return result;
    };

    // The interval stays 0, so the framework applies snap to every value it legalises.
    juce::NormalisableRange<float> range ((float) def.minimum, (float) def.maximum, from0to1, to0to1, snap);
    range.skew = (float) skew; // for readers of the range; the functions above do the mapping
    return range;
}
}

PlainSynthAudioProcessor::PlainSynthAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, &undoManager, "Brenvale", createParameterLayout())
{
    // Gives getSampleRate() and getBlockSize() usable values for the calls below, which run before
    // any prepareToPlay.
    setPlayConfigDetails (0, 2, 44100.0, 512);

    settingsFilePrefix = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                         + "/" + "Quillmoor Data" + "/" + "Brenvale";

    programName = "no name";

    // Each row's raw value is looked up by its table id once, so later reads need no lookup by id.
    for (int r = 0; r < numParams; ++r)
        paramValues[(size_t) r] = parameterState.getRawParameterValue (paramDefinitions[(size_t) r].id);

    // Every voice gets the address of pitchWheelValue, which handleRestartsAndPedals resets to
    // centre.
    synth.addSound (new SynthSound());
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SynthVoice (i, &pitchWheelValue));

    // Second-order filters from the start, so that no block ever resizes a filter's state.
    makeOutputFilters (getSampleRate());
    // A block that comes before any preparation must not find the tract without segments.
    vocalTract.prepare (getSampleRate(), getBlockSize());
    // Reserves room for the events that processBlock copies into pieces before any block arrives.
    pieceMidi.ensureSize (pieceMidiCapacity);
    // The oscilloscope may copy the buffer before the first block has filled it.
    scopeBuffer.clear();

    // Last but the controller map: the preset scan and the start-up preset.
    presetManager.loadAllPresets();
    // Chosen after the full scan, so the start-up preset can be found among all presets.
    presetManager.selectPresetByName (startupPresetName);

    // Last: the controller map gets its file and parameters, starts its save timer and loads.
    ccLearnManager.attach (quillmoor::PresetManager::getUserPresetFolder().getChildFile ("midiCCMap.svd"), parameterState);
    // A preset folder that leads to a folder holding the home folder is no folder of ours.
    if (presetManager.isUserFolderRefused())
        ccLearnManager.leaveFileAlone ("lies in a preset folder that leads to a folder holding the home folder");
    else
        ccLearnManager.loadFromFile();
}

PlainSynthAudioProcessor::~PlainSynthAudioProcessor() = default;

// Makes one AudioParameterFloat per table row, with parameter version 1, the table's name, range
// and default, and the row's text rule when it has one.
juce::AudioProcessorValueTreeState::ParameterLayout PlainSynthAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int r = 0; r < numParams; ++r)
    {
        const auto& def = paramDefinitions[(size_t) r];
        const auto range = parameterRange (def, paramSkew (r));

        auto attributes = juce::AudioParameterFloatAttributes();
        if (auto rule = ParameterText::ruleForRow (r))
            attributes = attributes.withStringFromValueFunction (rule);

        // The A4 row needs its own current value as the fallback of its text reader. The lambda
        // therefore shares an atomic pointer that is filled in once the parameter exists, and
        // reads 0 until then.
        if (r == ParamRow::a4tune)
        {
            // A text that names no legal tuning keeps the current value.
            auto current = std::make_shared<std::atomic<juce::AudioParameterFloat*>> (nullptr);
            attributes = attributes.withValueFromStringFunction ([current] (const juce::String& text)
            {
                auto* p = current->load();
                return ParameterText::a4TuneFromText (text, p != nullptr ? p->get() : 0.0f);
            });
            auto param = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { def.id, 1 }, def.name, range,
                                                                      (float) def.defaultValue, attributes);
            // The layout takes over the unique_ptr, but the object it points to stays where it is,
            // so the stored pointer stays valid.
            current->store (param.get());
            layout.add (std::move (param));
            continue;
        }

        // The framework's reading, but a text whose number is not finite names no value.
        attributes = attributes.withValueFromStringFunction ([start = range.start, end = range.end] (const juce::String& text)
        {
            // The range ends are captured when the layout is built. A non-finite number gives NaN,
            // which callers refuse.
            return ParameterText::valueFromText (text, start, end);
        });
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { def.id, 1 }, def.name, range,
                                                                 (float) def.defaultValue, attributes));
    }

    return layout;
}

const juce::String PlainSynthAudioProcessor::getName() const { return "Brenvale"; }

void PlainSynthAudioProcessor::prepareToPlay (double requestedRate, int samplesPerBlock)
{
    // Hosts are refused other rates before they get here; a caller that prepares directly for
    // one gets the nearest supported rate, never buffers sized from what it gave.
    const auto sampleRate = SampleRateRange::nearest (requestedRate);
    const auto f = (float) sampleRate;
    // The block size is kept at least 1: maxPieceSize 0 would make the piece loop in processBlock
    // never advance.
    samplesPerBlock = juce::jmax (1, samplesPerBlock);

    setPlayConfigDetails (0, 2, sampleRate, samplesPerBlock);
    // Forgets notes held on the on-screen keyboard across a re-preparation.
    keyboardState.reset();
    synth.setCurrentPlaybackSampleRate (sampleRate);
    synth.setNoteStealingEnabled (true);
    prepareVoices (sampleRate, samplesPerBlock);
    prepareVocalTractStage (sampleRate, samplesPerBlock);

    variLfo.prepare (f);
    variLfo.setWaveform (LFO::Waveform::sine);

    makeOutputFilters (sampleRate);

    prepareChoirRoom (sampleRate, samplesPerBlock);
    prepareDelayChorusReverb (f);
    displayLfo.prepare (f);

    // One sixteenth of a second: 2756 samples at 44100 Hz. The buffer is resized only when that
    // length changes, and under scopeLock, because the editor copies it under the same lock.
    const auto scopeLength = (int) (sampleRate * 0.0625);
    if (scopeBuffer.getNumChannels() != 1 || scopeBuffer.getNumSamples() != scopeLength)
    {
        const juce::ScopedLock lock (scopeLock);
        scopeBuffer.setSize (1, scopeLength);
        scopeBuffer.clear();
    }

    // Blocks up to this length go through processPiece whole; longer ones are cut into pieces of
    // this length.
    maxPieceSize = samplesPerBlock;
    pieceMidi.ensureSize (pieceMidiCapacity);
}

void PlainSynthAudioProcessor::makeOutputFilters (double sampleRate)
{
    // The shelf is built from the current settings: a neutral placeholder here would
    // be an all-zero filter and silence the first block after every preparation.
    midEqFilter.reset();
    // Fresh coefficients from the current mid EQ settings; resetting on both sides leaves no old
    // state with the new coefficients.
    midEqFilter.coefficients = new juce::dsp::IIR::Coefficients<float> (midEqShelf (sampleRate));
    midEqFilter.reset();

    for (auto& filter : outputHighPass)
    {
        filter.reset();
        // A 40 Hz high pass with Q = sqrt2 / 2 (about 0.707), one per output channel.
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 40.0f,
                                                                                 juce::MathConstants<float>::sqrt2 * 0.5f);
        filter.reset();
    }
}

std::array<float, 6> PlainSynthAudioProcessor::midEqShelf (double sampleRate) const noexcept
{
    // Six shelf coefficients from the midhz and midq rows and the gain factor of the mideq row.
    return MidEqDesign::highShelf (sampleRate, param (ParamRow::midhz), param (ParamRow::midq),
                                   MidEqDesign::gainFactor (param (ParamRow::mideq)));
}

void PlainSynthAudioProcessor::releaseResources()
{
    keyboardState.reset();
    resetDelayChorusReverb();
}

void PlainSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // With no input channels, this clears every output channel the buffer has, so the voices
    // render into silence.
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels() && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // The voices write both channels; anything but stereo gets silence.
    if (buffer.getNumChannels() < 2)
    {
        // MIDI is dropped as well, so the notes of a non-stereo block never reach the voices.
        buffer.clear();
        midi.clear();
        return;
    }

    float peak = 0.0f;

    if (n <= maxPieceSize)
    {
        peak = processPiece (buffer, midi);
    }
    else
    {
        // Longer than prepared: the stages see pieces they were sized for, each with
        // its share of the events moved to the piece's own time.
        for (int start = 0; start < n; start += maxPieceSize)
        {
            // Example: n = 1000 with pieces of 512 gives 0..511 and 512..999. An event at 700
            // lands in the second piece at 188, a negative position counts as 0, and an event at
            // or past n goes into the last piece.
            const int length = juce::jmin (maxPieceSize, n - start);
            const bool lastPiece = start + length >= n;

            pieceMidi.clear();
            for (const auto event : midi)
            {
                const int pos = juce::jmax (0, event.samplePosition);
                if (pos >= start && (pos < start + length || lastPiece))
                    pieceMidi.addEvent (event.data, event.numBytes, pos - start);
            }

            // The piece refers to the buffer's own channel memory from start on, so processing it
            // writes into the block.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            peak = juce::jmax (peak, processPiece (piece, pieceMidi));
        }
        // The split path consumed the events through pieceMidi, so the host's buffer is emptied
        // here, as processPiece does on the whole-block path.
        midi.clear();
    }

    // The largest peak of all pieces.
    outputPeakLevel.store (peak);
    // Runs on the finished block, so a preset load silences the whole host block, even a split
    // one.
    silenceBlockAfterPresetLoad (buffer, presetLoadCount());
}

float PlainSynthAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const int n = buffer.getNumSamples();

    // Runs before the voice count and the settings are read, so values changed here can take
    // effect in this piece.
    applyMidiControllerMap (midi);
    applyVoiceCount();
    pushVoiceParameters();

    // The on-screen keyboard's notes wait for a block that has samples to place them in.
    if (n > 0)
        keyboardState.processNextMidiBuffer (midi, 0, n, true);

    handleRestartsAndPedals (midi);

    synth.renderNextBlock (buffer, midi, 0, n);
    // Nothing is handed back to the host, which matches producesMidi() returning false.
    midi.clear();

    // The scope sees the voices' raw output, before the vocal tract and the effects.
    captureScope (buffer);

    // processVocalTract reads x[n - 1], so it runs only when the block has samples.
    if (param (ParamRow::physimouth) >= 0.5f && n > 0)
        processVocalTract (buffer);

    // The mid EQ and the vocal tract work on channel 0 only; channel 1 is overwritten with channel
    // 0 just below.
    processMidEq (buffer);

    if (n > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    runChoirRoom (buffer);

    // The effects run whenever fxon is above 0.
    if (param (ParamRow::fxon) > 0.0f)
        processDelayChorusReverb (buffer);

    // Runs last, so the clip bounds every stage before it.
    const float peak = highPassPeakAndClip (buffer);
    publishDisplayValues (n);
    return peak;
}

void PlainSynthAudioProcessor::handleRestartsAndPedals (const juce::MidiBuffer& midi) noexcept
{
    // Pedals take effect from the start of the block; the synthesiser sees these
    // messages again while it renders.
    for (const auto event : midi)
    {
        // Note-on and controller messages have three bytes; shorter messages are skipped.
        if (event.numBytes < 3)
            continue;

        const auto status = event.data[0] & 0xf0;
        const int channel = (event.data[0] & 0x0f) + 1;

        // A note-on with velocity 0 counts as a note-off and does not restart the display LFO.
        if (status == 0x90 && event.data[2] > 0)
        {
            displayLfo.restart();
        }
        else if (status == 0xb0)
        {
            const int controller = event.data[1];
            const bool down = event.data[2] >= 64;

            // Controller 121 (reset all controllers) centres the pitch wheel at 8192, in the
            // shared value and in each voice.
            if (controller == 121)
            {
                pitchWheelValue.store (8192);
                for (int i = 0; i < synth.getNumVoices(); ++i)
                    if (auto* voice = synth.getVoice (i))
                        voice->pitchWheelMoved (8192);
            }
            else if (controller == 66)
            {
                // Controller 66 is sostenuto and 64 is sustain; a value of 64 or more means the
                // pedal is down. Channels count from 1.
                synth.handleSostenutoPedal (channel, down);
            }
            else if (controller == 64)
            {
                synth.handleSustainPedal (channel, down);
            }
        }
    }
}

void PlainSynthAudioProcessor::captureScope (const juce::AudioBuffer<float>& buffer) noexcept
{
    // The editor copies the buffer under this lock; the audio thread never waits
    // for it and skips the capture instead.
    const juce::ScopedTryLock lock (scopeLock);
    // When the editor holds the lock, this block is simply not captured.
    if (! lock.isLocked())
        return;

    const int n = buffer.getNumSamples();
    // The flag stays true only until the next capture that gets the lock.
    scopeBufferFull.store (false);

    // Example: length 2756, position 2560 and n = 512 gives 3072 > 2756. The position returns to
    // 0, the flag says the buffer is full, and this block's samples are dropped, so nothing is
    // ever written past the end.
    if (scopeWritePosition + n > scopeBuffer.getNumSamples())
    {
        scopeWritePosition = 0;
        scopeBufferFull.store (true);
        return;
    }

    if (n > 0)
        scopeBuffer.copyFrom (0, scopeWritePosition, buffer, 0, 0, n);
    scopeWritePosition += n;
}

namespace
{
    void filterInPlace (juce::dsp::IIR::Filter<float>& filter, float* data, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            data[i] = filter.processSample (data[i]);

        // Flushes state values that have decayed to near zero after each block.
        filter.snapToZero();

        // A non-finite sample would poison the state for good; start it afresh.
        if (n > 0 && ! std::isfinite (data[n - 1]))
            filter.reset();
    }
}

void PlainSynthAudioProcessor::processMidEq (juce::AudioBuffer<float>& buffer) noexcept
{
    // At exactly 0 dB the filter is skipped, and its state stays as the last filtered block left
    // it.
    if (param (ParamRow::mideq) == 0.0f)
        return;

    // Coefficients written at the end of the previous block apply here, so a change of the EQ rows
    // is heard one block later.
    filterInPlace (midEqFilter, buffer.getWritePointer (0), buffer.getNumSamples());

    // Next block's coefficients, written into the existing storage.
    *midEqFilter.coefficients = midEqShelf (getSampleRate());
}

float PlainSynthAudioProcessor::highPassPeakAndClip (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();

    // Both channels, each with its own filter state.
    for (int ch = 0; ch < 2; ++ch)
        filterInPlace (outputHighPass[(size_t) ch], buffer.getWritePointer (ch), n);

    float peak = 0.0f;
    const auto* out = buffer.getReadPointer (0);
    // Measured on channel 0 after the high pass and before the clip, so the peak can exceed 1.
    for (int i = 0; i < n; ++i)
        peak = juce::jmax (peak, std::abs (out[i]));

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        // NaN becomes silence, and infinities and overs are clipped to -1..1.
        for (int i = 0; i < n; ++i)
            data[i] = std::isnan (data[i]) ? 0.0f : juce::jlimit (-1.0f, 1.0f, data[i]);
    }

    return peak;
}

void PlainSynthAudioProcessor::publishDisplayValues (int numSamples) noexcept
{
    // The same formula as the LFO rate text and the voices' LFO rate.
    displayLfo.setRate (0.1f * std::pow (100.0f, param (ParamRow::lforate)));
    // lfowave 0 gives -1 (off), 0.25 gives 0 and 1.0 gives 3, the last shape.
    const int k = (int) (param (ParamRow::lfowave) * 4.0f) - 1;
    const bool lfoOn = k >= 0 && k <= 3;
    if (lfoOn)
        displayLfo.setWaveform (lfoChoiceShapes[(size_t) k]);

    // Nothing changes a voice between here and the next render, so the first
    // sounding voice is the same for every sample of the block.
    float voiceLfo = 0.0f, voiceRate = 6.0f;
    bool voiceSounding = false;
    for (int i = 0; i < synth.getNumVoices() && ! voiceSounding; ++i)
        if (auto* voice = synth.getVoice (i); voice != nullptr && voice->isVoiceActive())
            voiceSounding = voiceDisplayValues (*voice, voiceLfo, voiceRate);

    float lfoValue = 0.0f;
    // Advances the display LFO by the block length, so it stays in time with the audio; only the
    // last sample is kept.
    for (int i = 0; i < numSamples; ++i)
        lfoValue = displayLfo.getNextSample();

    // An empty block still sets the rate and shape but publishes nothing.
    if (numSamples <= 0)
        return;

    if (voiceSounding)
        lfoValue = voiceLfo;

    // A sounding voice's LFO value replaces the display LFO's; an LFO that is off shows 0, and
    // with no sounding voice the rate reads 6.
    lfoDisplayValue.store (lfoOn ? lfoValue : 0.0f);
    modRateDisplayValue.store (voiceSounding ? voiceRate : 6.0f);
}

bool PlainSynthAudioProcessor::silenceBlockAfterPresetLoad (juce::AudioBuffer<float>& buffer,
                                                            juce::uint64 loadCount) noexcept
{
    // Only a count above the last one seen silences a block, so each load silences exactly one
    // block.
    if (loadCount <= lastPresetLoadCount)
        return false;

    lastPresetLoadCount = loadCount;
    // The effect tails of the old sound are reset along with the cleared block.
    resetDelayChorusReverb();
    buffer.clear();
    return true;
}

void PlainSynthAudioProcessor::prepareVocalTractStage (double sampleRate, int samplesPerBlock)
{
    const float f = (float) sampleRate;
    chaosLfoX.prepare (f);
    chaosLfoY.prepare (f);
    vocalTract.prepare (sampleRate, samplesPerBlock);
    // 2600 Hz: the breath noise above it becomes the fricative.
    fricativeLowPass.coefficient = (float) (1.0 - std::exp (-16336.2822265625 / sampleRate));
    // The coefficient above is 1 - exp(-2 pi * 2600 / rate), about 0.31 at 44100 Hz; the filter
    // state restarts from zero.
    fricativeLowPass.state = 0.0f;
}

void PlainSynthAudioProcessor::processVocalTract (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const float blockLength = (float) n;
    float* const x = buffer.getWritePointer (0);
    // The second channel feeds the fricative hiss; with a single channel the hiss is silent.
    const float* const noise = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
    const float fricativeGain = param (ParamRow::fricative) * 0.5f * param (ParamRow::breathnoise);
    auto& lp = fricativeLowPass;

    for (int j = 0; j < n; ++j)
    {
        // Two waveguide steps per sample: the tract is half a sample long per segment.
        vocalTract.processSample (x[j], (float) j / blockLength);
        const float o1 = vocalTract.lipOutput + vocalTract.noseOutput;
        // The second step of the same sample lies half a sample later; positions run from 0 toward
        // 1 across the block.
        vocalTract.processSample (x[j], ((float) j + 0.5f) / blockLength);
        const float o2 = vocalTract.lipOutput + vocalTract.noseOutput;

        const float z = noise != nullptr ? noise[j] : 0.0f;
        // One-pole low pass; h is what lies above it.
        lp.state += (z - lp.state) * lp.coefficient;
        const float h = z - lp.state;
        // Subtracts half of the high-passed value from two samples earlier.
        const float hiss = h - 0.5f * lp.beforePrevious;
        lp.beforePrevious = lp.previous;
        lp.previous = h;

        // 0.25 scales the sum of the two tract outputs and the hiss.
        x[j] = 0.25f * (o1 + o2 + fricativeGain * hiss);
    }

    // A non-finite sample from the voices would ring in the waves for good; start them afresh.
    if (! std::isfinite (x[n - 1]))
    {
        // The hiss filter restarts together with the waves.
        vocalTract.clearWaves();
        lp.state = lp.previous = lp.beforePrevious = 0.0f;
    }

    // Computed after the block, so the new shape applies from the next block.
    updateVocalTractShape (n);
}

void PlainSynthAudioProcessor::updateVocalTractShape (int numSamples) noexcept
{
    auto& vt = vocalTract;
    const int segments = vt.numSegments;
    const float segmentCount = (float) segments;
    // Widths below are given for 44 segments: with 44 segments scale is 1, with 88 it is 2.
    const float scale = segmentCount / 44.0f;
    const float blockLength = (float) numSamples;

    vowelPadX = param (ParamRow::tonguex);
    // The pad is rebuilt from the parameters every block, so the chaos offsets below never add up
    // across blocks.
    vowelPadY = 0.89f * param (ParamRow::tonguey);

    if (param (ParamRow::chaoson) >= 0.5f)
    {
        chaosLfoX.mix = chaosLfoY.mix = param (ParamRow::chaostype);
        const float rate = param (ParamRow::chaosrate);
        chaosLfoX.setRate (rate);
        chaosLfoY.setRate (rate);
        const float mu = param (ParamRow::chaosmu);
        chaosLfoX.setMu (mu);
        chaosLfoY.setMu (mu + 0.001f); // keeps Y from retracing X

        float sumX = 0.0f, sumY = 0.0f;
        for (int j = 0; j < numSamples; ++j)
        {
            sumX += chaosLfoX.getNextSample();
            sumY += chaosLfoY.getNextSample();
        }
        // The block's average LFO output times the chaos depth, kept for the display.
        const float offsetX = sumX * param (ParamRow::chaosx) / blockLength;
        const float offsetY = sumY * param (ParamRow::chaosy) / blockLength;
        vowelPadX = juce::jlimit (0.0f, 1.0f, vowelPadX + offsetX);
        vowelPadY = juce::jlimit (0.0f, 1.0f, vowelPadY + offsetY);
        chaosOffsetX.store (offsetX);
        chaosOffsetY.store (offsetY);
    }

    const float padX = vowelPadX, padY = vowelPadY;

    // "Character": (a, b) set the second constriction's diameter and place.
    float a = 0.7f + 0.3f * padY, b = 0.99f * padX;
    // Truncated and clamped, so every value of 5 or more selects the variable mode.
    switch (juce::jlimit (0, 5, (int) param (ParamRow::modeconstrs)))
    {
        case 0: break;
        // Mirrors the default case: the place runs from front to back as pad X rises.
        case 1: b = 0.99f - 0.99f * padX; break;
        case 2: a = 0.84f; b = 0.98f; break;
        case 3: a = 0.63f; b = 0.081f; break;
        case 4: a = 0.14f; b = 1.0f; break;
        default:
        {
            float v = 0.0f;
            const float rate = param (ParamRow::varirate);
            // At or below 0.16 the variable LFO is not advanced and adds nothing.
            if (rate > 0.16f)
            {
                variLfo.setRate (rate);
                float sum = 0.0f;
                for (int j = 0; j < numSamples; ++j)
                    sum += variLfo.getNextSample();
                v = sum / blockLength;
            }
            variLfoDisplayValue.store (v);
            a = 0.14f;
            // constrx 0 places the constriction at 0.4 and 1 places it at 1.0 of the tract, before
            // the LFO's 0.1 * v.
            b = 0.6f * param (ParamRow::constrx) + 0.4f + 0.1f * v;
            break;
        }
    }

    // Tongue: the pad's X runs from the back to the front, its Y from close to open.
    vt.tongueIndex = (float) (vt.tipStart - vt.bladeStart - 5) * padX + (float) vt.bladeStart + 2.0f;
    // The tongue index runs from bladeStart + 2 (pad X 0) to tipStart - 3 (pad X 1), and the
    // diameter runs from 2.05 (pad Y 0) to 3.5 (pad Y 1).
    vt.tongueDiameter = 1.45f * padY + 2.05f;

    const float t = 2.0f + (vt.tongueDiameter - 2.0f) / 1.5f;
    // Pad Y 0 gives a curve height of about 1.17, so the rest diameter at the tongue index is
    // about 0.33; pad Y 1 gives 0.2 and a diameter of 1.3.
    const float curveHeight = 1.5f - t + 1.7f;
    const float tongueSpan = (float) (vt.tipStart - vt.bladeStart);
    for (int i = vt.bladeStart; i < vt.lipStart; ++i)
    {
        float curve = curveHeight * std::cos (3.4557521f * (vt.tongueIndex - (float) i) / tongueSpan);
        // The last segment before the lips and the segments at the blade start and two before the
        // lips are softened.
        if (i == vt.lipStart - 1)
            curve *= 0.8f;
        if (i == vt.bladeStart || i == vt.lipStart - 2)
            curve *= 0.94f;
        vt.restDiameter[(size_t) i] = 1.5f - curve;
    }
    // The constriction below narrows only the target, so the rest shape survives for the next
    // block.
    std::copy (vt.restDiameter.begin(), vt.restDiameter.end(), vt.targetDiameter.begin());

    const float c = b * segmentCount;
    // a from 0.7 to 1.0 gives d from 0.8 to 2.0, and a = 0.14 gives -1.44. A place within 0.01 of
    // the back means no constriction, so d = 2.
    const float d = c < 0.01f ? 2.0f : 4.0f * a - 2.0f;
    vt.constrictionIndex = c;
    vt.constrictionDiameter = d;

    // The velum opens only for a constriction in front of the nose branch that is narrower than
    // -noseOffset.
    vt.velumTarget = (c > (float) vt.noseStart && d < -vt.noseOffset) ? 0.4f : 0.01f;

    // A constriction narrower than this shapes no segment; only the velum follows it.
    if (! (d < -0.85f - vt.noseOffset))
    {
        const float narrowest = std::max (d - 0.3f, 0.0f);
        // 10 segments (scaled) near the back, 5 from the tip onward, and linear in between: with
        // scale 1, c = 25 gives 10.
        int width;
        if (c < 25.0f * scale)
            width = (int) (10.0f * scale);
        else if (c >= (float) vt.tipStart)
            width = (int) (5.0f * scale);
        else
            width = (int) ((10.0 - 5.0 * ((double) c - 25.0 * scale) / ((double) vt.tipStart - 25.0 * scale)) * scale);

        // Only a constriction inside the tract, at least two segments in and narrower than 3,
        // shapes segments.
        if (c >= 2.0f && narrowest < 3.0f && c < segmentCount)
        {
            const int centre = (int) std::round (c);
            const float w = (float) width;
            for (int i = std::max (0, centre - width - 1); i <= std::min (segments - 1, centre + width); ++i)
            {
                // Within half a segment of c the target becomes the narrowest value. Beyond the
                // width it is unchanged, and in between a cosine ramp blends the two; a target
                // already below narrowest is left alone.
                const float r = std::abs ((float) i - c) - 0.5f;
                const float shrink = r <= 0.0f ? 0.0f
                                   : (r > w ? 1.0f : 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * r / w)));
                auto& target = vt.targetDiameter[(size_t) i];
                if (target > narrowest)
                    target = narrowest + (target - narrowest) * shrink;
            }
        }
    }

    const float reso = param (ParamRow::physireso);
    // The smaller of two terms: 0.75 to 0.95 from the constriction, and 0.3 (reso -1) to 0.95
    // (reso 1) from the resonance. With reso 0 the second term is 0.625.
    vt.glottalReflection = std::min (0.75f + 0.2f * juce::jlimit (0.0f, 1.0f, (d + 2.0f) / 4.0f),
                                     0.3f + 0.65f * (reso + 1.0f) / 2.0f);

    // Diameters follow their targets at a limited speed: closing is quicker than opening,
    // and the front opens quicker than the back.
    const float amount = vt.blockDuration * vt.movementSpeed;
    // Closing moves twice the step; opening moves 0.6 of it behind the nose branch, all of it from
    // the tip, and a linear blend between.
    const float fallLimit = 2.0f * amount;
    const float frontSpan = (float) (vt.tipStart - vt.noseStart);
    for (int i = 0; i < segments; ++i)
    {
        const float riseFactor = i < vt.noseStart ? 0.6f
                               : (i >= vt.tipStart ? 1.0f : 0.6f + 0.4f * (float) (i - vt.noseStart) / frontSpan);
        auto& dia = vt.diameter[(size_t) i];
        const float target = vt.targetDiameter[(size_t) i];
        dia = target > dia ? std::min (dia + riseFactor * amount, target) : std::max (dia - fallLimit, target);
    }

    auto& velum = vt.noseDiameter[0];
    // The velum opens at a quarter of the step and closes at a tenth; the nose's first area is its
    // diameter squared.
    velum = vt.velumTarget > velum ? std::min (velum + 0.25f * amount, vt.velumTarget)
                                   : std::max (velum - 0.1f * amount, vt.velumTarget);
    vt.noseArea[0] = velum * velum;

    // Runs after every diameter and area of the block is set.
    vt.updateReflections();
}

void PlainSynthAudioProcessor::runChoirRoom (juce::AudioBuffer<float>& buffer) noexcept
{
    // Stores its settings every block; runs while any of its voices is on, else resets softly.
    choirRoom.processBlock (buffer, param (ParamRow::choiron2), param (ParamRow::choiron3), param (ParamRow::choiron4),
                            param (ParamRow::spread), param (ParamRow::tunings), param (ParamRow::wetmix));
}

void PlainSynthAudioProcessor::processDelayChorusReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    delayChorusReverb.process (buffer, param (ParamRow::delay), param (ParamRow::regen), param (ParamRow::mod),
                               param (ParamRow::shimmer), param (ParamRow::mix));
}

SynthVoice* PlainSynthAudioProcessor::synthVoice (int index) const noexcept
{
    // nullptr for a voice that is not a SynthVoice; callers skip it.
    return dynamic_cast<SynthVoice*> (synth.getVoice (index));
}

void PlainSynthAudioProcessor::prepareVoices (double sampleRate, int samplesPerBlock)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synthVoice (i))
            voice->prepare (sampleRate, samplesPerBlock);
}

void PlainSynthAudioProcessor::applyVoiceCount() noexcept
{
    // Rounded to the nearest integer. Work happens only when the count changes, so a steady
    // setting costs nothing per block.
    const int count = (int) std::nearbyint (param (ParamRow::voices));
    if (count == appliedVoiceCount)
        return;

    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = synthVoice (i);
        // Voices already in the wanted state are skipped. Example: a count of 3 enables voices 0
        // to 2 and disables the rest.
        if (voice == nullptr || voice->enabled == (i < count))
            continue;

        voice->enabled = i < count;
        // A disabled voice finishes its note through the release.
        if (! voice->enabled && voice->isVoiceActive())
            voice->stopNote (0.0f, true);
    }
    appliedVoiceCount = count;
}

SynthVoice::Settings PlainSynthAudioProcessor::currentVoiceSettings() const noexcept
{
    SynthVoice::Settings s;

    s.attack1 = param (ParamRow::attack1);
    s.decay1 = param (ParamRow::decay1);
    s.sustain1 = param (ParamRow::sustain1);
    s.release1 = param (ParamRow::release1);
    s.velocity1 = juce::jlimit (0.0f, 1.0f, param (ParamRow::velocity1));
    s.attack2 = param (ParamRow::attack2);
    s.decay2 = param (ParamRow::decay2);
    s.sustain2 = param (ParamRow::sustain2);
    s.release2 = param (ParamRow::release2);
    s.velocity2 = juce::jlimit (0.0f, 1.0f, param (ParamRow::velocity2));
    s.loop2 = param (ParamRow::loop2) >= 0.5f;

    s.level = param (ParamRow::volume1);
    s.formantMode = (int) (param (ParamRow::bpfilter1) * 4.0f);
    // Mode 0 (off) aims the formant at 0, and every other mode aims it at 1.
    s.formantTarget = s.formantMode > 0 ? 1.0f : 0.0f;
    // bpreso 0 gives sqrt2, about 1.41; bpreso 1 gives 3.8 * sqrt2, about 5.37.
    s.formantResonance = (param (ParamRow::bpreso) * 2.8f + 1.0f) * juce::MathConstants<float>::sqrt2;
    s.formantShift = std::pow (semitoneRatio, (double) param (ParamRow::bpshift1));
    s.brightness = param (ParamRow::bpbright);

    s.toTenseness = param (ParamRow::toTight);
    s.toVibrato = param (ParamRow::toVib);
    s.toFormant = 36.0f * param (ParamRow::toFreq);
    s.auxOn = param (ParamRow::env2on) >= 0.5f;

    const bool octaveDown = param (ParamRow::md1) >= 0.5f;
    s.octaveFactor = octaveDown ? 0.5f : 1.0f;
    s.multiPulseOctaveFactor = octaveDown ? 0.25 : 0.5;

    // 0.5 is no offset, and 0 and 1 are -36 and +36 semitones, as the glide text shows.
    auto glideOffset = [] (float v) { return (2.0 * juce::jlimit (0.0, 1.0, (double) v) - 1.0) * 36.0; };
    s.glideStart = glideOffset (param (ParamRow::ps1));
    s.glideEnd = glideOffset (param (ParamRow::pe1));
    s.glideEndFactor = std::pow (semitoneRatio, s.glideEnd);
    const float t = param (ParamRow::pt1);
    s.glideTime = t * t * t * 6.3f + 0.01f;
    // True once t is above about 0.032, where the cubic adds more than 0.2 ms to the 10 ms
    // minimum.
    s.glideOn = s.glideTime > 0.0102;

    s.tight = param (ParamRow::pw1);

    // The same truncation as the LFO wave text: 0 is off, and 1 to 4 pick the shapes.
    const int choice = (int) (param (ParamRow::lfowave) * 4.0f);
    s.lfoOn = choice >= 1 && choice <= 4;
    if (s.lfoOn)
        s.lfoShape = lfoChoiceShapes[(size_t) (choice - 1)];
    s.lfoRate = 0.1f * std::pow (100.0f, param (ParamRow::lforate));
    // With the LFO off, the depths keep the values Settings starts with.
    if (s.lfoOn)
    {
        const float p = param (ParamRow::lfoend), k = param (ParamRow::lfoquantize), g = param (ParamRow::lfovolume);
        // lfoend 1 gives a pitch depth of 0.2; the curves are cubic, quadratic and quadratic.
        s.pitchDepth = 0.2f * p * p * p;
        s.tensenessDepth = 0.5f * k * k;
        s.tremoloDepth = g * g;
    }

    s.bendRange = param (ParamRow::pbrange);
    // a4tune of ±1 gives a factor of 2^(±1/12).
    s.tuneFactor = std::pow (semitoneRatio, (double) param (ParamRow::a4tune));

    const int colour = (int) std::nearbyint (param (ParamRow::typenoise));
    // Colour 2 (after rounding) doubles the breath level factor from 2 to 4.
    s.breathLevel = param (ParamRow::breathnoise) * (colour >= 2 ? 4.0f : 2.0f);
    s.noiseShift = std::pow ((float) semitoneRatio, param (ParamRow::freqnoise));
    s.noiseColour = juce::jlimit (0, 2, colour);

    const float vibrato = juce::jlimit (0.0f, 1.0f, param (ParamRow::rf1));
    // Vibrato depth follows the square of rf1, while the wander follows it linearly.
    s.vibratoAmount = vibrato * vibrato;
    s.wanderAmount = vibrato;
    s.pitchSmoothingTime = juce::jlimit (0.001f, 2.0f, param (ParamRow::os));
    s.diplophonia = juce::jlimit (0.0f, 1.0f, param (ParamRow::pl1));

    s.blend = 0.8f * param (ParamRow::blend1);
    s.lowPassHz = param (ParamRow::mstrlphz);
    return s;
}

void PlainSynthAudioProcessor::pushVoiceParameters() noexcept
{
    // Converted once; every voice receives the same values.
    const auto settings = currentVoiceSettings();

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synthVoice (i))
            voice->applySettings (settings);
}

bool PlainSynthAudioProcessor::voiceDisplayValues (juce::SynthesiserVoice& voice, float& lfoValue,
                                                   float& vibratoRate) noexcept
{
    // A voice of another type leaves the outputs untouched and returns false, so the search goes
    // on.
    auto* ours = dynamic_cast<SynthVoice*> (&voice);
    if (ours == nullptr)
        return false;

    lfoValue = ours->getLastLfoValue();
    vibratoRate = ours->getVibratoRate();
    return true;
}

double PlainSynthAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PlainSynthAudioProcessor::acceptsMidi() const { return true; }
bool PlainSynthAudioProcessor::producesMidi() const { return false; }
bool PlainSynthAudioProcessor::supportsMPE() const { return false; }
bool PlainSynthAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PlainSynthAudioProcessor::createEditor()
{
    return new PlainSynthAudioProcessorEditor (*this);
}

bool PlainSynthAudioProcessor::hasEditor() const { return true; }
int PlainSynthAudioProcessor::getNumPrograms() { return 1; }
int PlainSynthAudioProcessor::getCurrentProgram() { return 0; }

void PlainSynthAudioProcessor::setCurrentProgram (int)
{
    // With a single program, switching only asks the host to refresh its display.
    updateHostDisplay();
}

const juce::String PlainSynthAudioProcessor::getProgramName (int)
{
    const juce::SpinLock::ScopedLockType lock (programNameLock);
    return programName;
}

void PlainSynthAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    // The new name is copied before the lock and the old one is destroyed after it, since
    // replacement outlives the lock guard, so no allocation happens while the spin lock is held.
    juce::String replacement (newName);
    const juce::SpinLock::ScopedLockType lock (programNameLock);
    programName.swapWith (replacement);
}

// The state block: "VC2!", the little-endian byte count N of the XML text, the parameter
// state tree as one line of XML, and a zero byte.
void PlainSynthAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A state tree that gives no XML leaves an empty block.
    destData.reset();
    if (auto xml = parameterState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

// A block that is too short, has another magic, a length below 1 or text that the XML guard
// refuses or that does not parse changes nothing.
void PlainSynthAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Four bytes of magic and four bytes of length.
    constexpr int headerSize = 8;

    // At least one byte of text must follow the header.
    if (data == nullptr || sizeInBytes <= headerSize)
        return;

    const auto* bytes = static_cast<const char*> (data);
    // Read as a signed 32-bit value, so a count above 2^31 - 1 turns negative and is refused
    // below.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (std::memcmp (bytes, "VC2!", 4) != 0 || length < 1)
        return;

    // A length beyond the block is cut to the bytes present: a 100-byte block with length 500
    // parses 92 bytes.
    auto xml = quillmoor::XmlInputGuard::parse (bytes + headerSize, (size_t) juce::jmin (length, sizeInBytes - headerSize),
                                                quillmoor::XmlInputGuard::stateLimit);
    if (xml == nullptr)
        return;

    // Any root name is read; the state keeps its own type, which presets are written with.
    const auto restored = quillmoor::RestorableState::fromDocument (*xml, parameterState);
    parameterState.replaceState (restored);
    // The preset manager learns of the state only after the tree has been replaced.
    presetManager.adoptRestoredState (restored);
}

const juce::String PlainSynthAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channel names count from 1.
    return juce::String (channelIndex + 1);
}

const juce::String PlainSynthAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}
