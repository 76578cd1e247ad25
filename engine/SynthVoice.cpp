/*
 * Renders one note. prepare sizes the envelopes, filters, ramps and sources for a sample rate, and
 * applySettings copies a settings snapshot into the voice and its parts. startNote then fixes the
 * note's pitch, brightness poles, key scale and envelope start. renderNextBlock cuts a block into
 * chunks of at most chunkSize samples. Each chunk fills per-sample modulator arrays, runs the
 * noise and glottis sources, blends in the multi-pulse oscillator, adds brightness and the formant
 * pair, and adds the DC-blocked result to channel 0, with breath added to channel 1 when that
 * channel exists.
 */
#include "engine/SynthVoice.h"

#include "engine/FastMath.h"
#include "engine/ParamDefinition.h"

#include <algorithm>
#include <cmath>

namespace
{
    // exp(p) on -pi..0 as a polynomial: the brightness poles are set at note-on only.
    float expApprox (float p) noexcept
    {
        // Horner form of a fifth-degree polynomial; startNote calls it with p = -2 pi * clamp(...,
        // 0.5), so p stays in -pi..0.
        return 1.0f + p * (0.9996869f + p * (0.49898857f + p * (0.16586538f + p * (0.041572135f + p * 0.0083126957f))));
    }

    // Formant ratios (r1, r2) of the "BP filters" choices 1..4; other modes sit at F.
    struct FormantRatios { double r1, r2; };

    FormantRatios formantRatios (int mode) noexcept
    {
        // Each ratio is 2^(n/12) for n semitones: mode 1 is 5 and 7 up, mode 2 is 12 up and 5
        // down, mode 3 is 7 up and 7 down, and mode 4 is 12 up and 12 down.
        switch (mode)
        {
            case 1: return { std::pow (2.0, 5.0 / 12.0), std::pow (2.0, 7.0 / 12.0) };
            case 2: return { 2.0, std::pow (2.0, -5.0 / 12.0) };
            case 3: return { std::pow (2.0, 7.0 / 12.0), std::pow (2.0, -7.0 / 12.0) };
            case 4: return { 2.0, 0.5 };
            default: return { 1.0, 1.0 };
        }
    }

    inline float flushTiny (float v) noexcept
    {
        // Values within 1e-9 of zero become exactly 0; the filter states are stored through this,
        // so their decays end in true zeros.
        return std::abs (v) <= 1.0e-9f ? 0.0f : v;
    }
}

SynthVoice::SynthVoice (int index, std::atomic<int>* sharedWheel)
    : voiceIndex (index), sharedPitchWheel (sharedWheel)
{
    multiPulse.prepare (8, sampleRate);
}

SynthVoice::~SynthVoice() = default;

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    // A voice takes any non-null sound while it is enabled; a disabled voice never passes
    // canPlaySound, so the stealing code in RealtimeSynthesiser never picks it.
    return sound != nullptr && enabled;
}

float SynthVoice::bendFactorFor (int wheelValue, float bendRangeSemitones) noexcept
{
    // Maps the 14-bit wheel to about -1..+1 of the bend range: 0 gives about -1, 8192 about 0
    // (4e-5) and 16383 about +1 (0.999996).
    return (float) std::pow (semitoneRatio, (double) bendRangeSemitones * (wheelValue * 0.00012208 - 1.00004035));
}

int SynthVoice::velocityByte (float velocity, float offset) noexcept
{
    // Velocity 0..1 plus the offset goes through tanh and is scaled to a byte: velocity 1 with
    // offset 0 gives round(127 * 0.7616) = 97.
    return (int) std::nearbyint (127.0f * std::tanh (std::clamp (velocity, 0.0f, 1.0f) + offset));
}

void SynthVoice::prepare (double fs, int samplesPerBlock)
{
    amplitudeEnvelope.prepare ((float) fs);
    auxEnvelope.prepare ((float) fs);

    sampleRate = (float) fs;
    multiPulse.prepare (8, fs);

    dcPreviousInput = dcPreviousOutput = 0.0f;
    // The DC blocker's coefficient is 1 - 250 / fs, which is 0.99479 at 48 kHz.
    dcCoefficient = (float) (1.0 - 250.0 / fs);

    lfo.prepare ((float) fs);

    multiPulse.restartPulses = true;
    multiPulse.rampAmplitude = 0.0f;

    const juce::dsp::ProcessSpec spec { fs, (juce::uint32) juce::jmax (1, samplesPerBlock), 1 };
    for (auto* filter : { &bandPass1, &bandPass2 })
    {
        filter->prepare (spec);
        filter->setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter->setResonance (baseResonance);
    }
    // At 44.1 kHz the ceiling is 16 kHz; at 22.05 kHz it is 0.49 * 22050 = 10804.5 Hz.
    cutoffCeiling = (float) std::min (16000.0, 0.49 * fs);

    cutoffRamp1.reset (fs, 0.01);
    cutoffRamp2.reset (fs, 0.01);
    formantRamp.reset (fs, 0.01);
    aspirationRamp.reset (fs, 0.04);

    setCurrentPlaybackSampleRate (fs);

    keyScaleTable.resize ((size_t) numNotes);
    // Key scaling falls linearly from 1 at note 0 to 0 at note 127; note 64 gives 0.496.
    for (int k = 0; k < numNotes; ++k)
        keyScaleTable[(size_t) k] = 1.0f - (float) k / 127.0f;

    glottis.prepare (fs);
    noise.prepare (fs);
    glideSampleRate = fs;
}

void SynthVoice::applySettings (const Settings& s) noexcept
{
    amplitudeEnvelope.setParameters (s.attack1, s.decay1, s.sustain1, s.release1, s.velocity1, false, 0);
    auxEnvelope.setParameters (s.attack2, s.decay2, s.sustain2, s.release2, s.velocity2, s.loop2, 400);

    level = s.level;
    formantMode = s.formantMode;
    formantRamp.setTargetValue (s.formantTarget);
    formantResonance = s.formantResonance;
    formantShift = s.formantShift;
    brightness = s.brightness;

    toTenseness = s.toTenseness;
    toVibrato = s.toVibrato;
    toFormant = s.toFormant;
    auxOn = s.auxOn;

    octaveFactor = s.octaveFactor;
    multiPulse.octaveFactor = s.multiPulseOctaveFactor;

    glideStart = multiPulse.glideStart = s.glideStart;
    glideEnd = multiPulse.glideEnd = s.glideEnd;
    glideEndFactor = multiPulse.endFactor = s.glideEndFactor;
    glideOn = multiPulse.glideOn = s.glideOn;
    // The glide runs from position 0 past 1 in glideTime seconds: 0.1 s at 48 kHz gives an
    // increment of 1/4800.
    glideIncrement = 1.0 / (glideSampleRate * s.glideTime);
    multiPulse.glideIncrement = 1.0 / (multiPulse.oversampledRate * s.glideTime / multiPulse.oversampling);

    tight = s.tight;
    const float q = tight * tight;
    // c works out to tight^2 / 2, clamped to 0..1. Tight 0 gives c = 0 and 0.25 * 48^0.224, about
    // 0.60; tight 1 gives c = 0.5 and 0.25 * 48^0.612, about 2.67.
    const float c = std::clamp (1.0f - ((1.0f - q) * 0.5f + 0.5f), 0.0f, 1.0f);
    multiPulseDepth = 0.25f * std::pow (48.0f, (0.8f * c + 0.2f) * 0.97f + 0.03f);

    if (s.lfoOn)
        lfo.setWaveform (s.lfoShape);
    lfo.setRate (s.lfoRate);
    pitchDepth = s.pitchDepth;
    tensenessDepth = s.tensenessDepth;
    tremoloDepth = s.tremoloDepth;

    bendRange = s.bendRange;
    tuneFactor = s.tuneFactor;

    breathLevel = s.breathLevel;
    noiseShift = s.noiseShift;
    noise.colour = s.noiseColour;

    glottis.vibratoAmount = s.vibratoAmount;
    glottis.wanderAmount = s.wanderAmount;
    glottis.pitchSmoothingTime = s.pitchSmoothingTime;
    glottis.diplophoniaAmount = s.diplophonia;

    blend = s.blend;

    glottis.setOutputCutoff (s.lowPassHz);
    multiPulse.setOutputCutoff (s.lowPassHz);
}

void SynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    // The synthesiser's last wheel value for this channel: a wheel moved while nothing
    // sounded reaches no voice, so the shared value may be stale at this point.
    bendFactor = bendFactorFor (currentPitchWheelPosition, bendRange);

    // note only indexes the key-scale table; the frequency uses the unclamped number, so 69 gives
    // 440 Hz and 81 gives 880 Hz.
    const int note = juce::jlimit (0, numNotes - 1, midiNoteNumber);
    noteFrequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    const double x = noteFrequency / sampleRate;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    // The poles are b = e^(-2 pi fc / fs), with fc at 6.2 and 4 times the note frequency and
    // capped at half the rate: A4 at 48 kHz gives 6.2x = 0.0568 and b1 = e^(-0.357), about 0.70.
    b1 = expApprox ((float) (-twoPi * std::clamp (6.2 * x, 0.0000001, 0.5)));
    a1 = 1.0f - b1;
    b2 = expApprox ((float) (-twoPi * std::clamp (4.0 * x, 0.0000001, 0.5)));
    a2 = 1.0f - b2;

    multiPulse.restart();
    glidePosition = 0.0;

    keyScale = keyScaleTable[(size_t) note];

    const int b = velocityByte (velocity, velocityOffset);
    amplitudeEnvelope.noteOn (b);
    auxEnvelope.noteOn (b);

    // Aspiration ramps to 1 - 0.6 * velocity over 40 ms, so softer notes get more of it; velocity
    // 1 gives 0.4.
    aspirationRamp.setTargetValue (1.0f - 0.6f * velocity);
    lfo.restart();
    glottis.touched = true;
}

void SynthVoice::stopNote (float, bool)
{
    // Held by a pedal: the synthesiser stops the voice again when the pedal is lifted.
    if (isSustainPedalDown() || isSostenutoPedalDown())
        return;

    amplitudeEnvelope.noteOff();
    auxEnvelope.noteOff();
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    if (sharedPitchWheel != nullptr)
        sharedPitchWheel->exchange (newPitchWheelValue);
    bendFactor = bendFactorFor (newPitchWheelValue, bendRange);
}

void SynthVoice::controllerMoved (int, int) {}

float SynthVoice::dcBlockStep (float input, float coefficient, float& previousInput, float& previousOutput) noexcept
{
    // First-order high-pass, y = x - x[-1] + R y[-1]. A non-finite input is stored as 0, and a
    // non-finite output is both returned and stored as 0, so one bad sample does not carry into
    // later ones.
    float out = input - previousInput + coefficient * previousOutput;
    previousInput = std::isfinite (input) ? input : 0.0f;

    if (! std::isfinite (out))
        out = 0.0f;
    previousOutput = flushTiny (out);
    return out;
}

float SynthVoice::dcBlock (float input) noexcept
{
    return dcBlockStep (input, dcCoefficient, dcPreviousInput, dcPreviousOutput);
}

float SynthVoice::formantPair (float s, double formantBase, double r1, double r2, float aux) noexcept
{
    const float fr = formantRamp.getNextValue();
    // The negated test also sends a ramp value of 0 or below, or a NaN, to the bypass.
    if (! (fr > 0.0f))
        return 2.0f * s;

    const float formantSemitones = aux * toFormant;
    // The aux envelope moves the formant base by aux * toFormant semitones; pow is skipped when
    // that shift is 0.
    const double F = formantSemitones != 0.0f ? formantBase * std::pow (semitoneRatio, (double) formantSemitones)
                                              : formantBase;
    // Filter 1 sits at F * r2 and filter 2 at F * r1, each clamped to 20 Hz..cutoffCeiling: mode 4
    // with F = 1000 Hz puts them at 500 Hz and 2 kHz.
    cutoffRamp1.setTargetValue ((float) std::clamp (F * r2, 20.0, (double) cutoffCeiling));
    cutoffRamp2.setTargetValue ((float) std::clamp (F * r1, 20.0, (double) cutoffCeiling));

    if (bandPass1.getResonance() != formantResonance)
    {
        bandPass1.setResonance (formantResonance);
        bandPass2.setResonance (formantResonance);
    }

    // tan() only while a cut-off moves.
    const float c1 = cutoffRamp1.getNextValue();
    if (c1 != bandPass1.getCutoffFrequency())
        bandPass1.setCutoffFrequency (c1);
    const float c2 = cutoffRamp2.getNextValue();
    if (c2 != bandPass2.getCutoffFrequency())
        bandPass2.setCutoffFrequency (c2);

    float pair = bandPass1.processSample (0, s) + bandPass2.processSample (0, s);
    if (! std::isfinite (pair))
    {
        // A poisoned state would silence the pair for good.
        bandPass1.reset();
        bandPass2.reset();
        pair = 0.0f;
    }
    return (1.0f - fr) * s + fr * pair;
}

void SynthVoice::finishNote() noexcept
{
    // Only an active voice is cleared, so a second call on an idle voice just clears touched
    // again.
    if (isVoiceActive())
        clearCurrentNote();
    glottis.touched = false;
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (amplitudeEnvelope.isIdle())
    {
        finishNote();
        return;
    }

    // Channel 0 receives the voiced signal and channel 1, when present, the breath; both are added
    // into the buffer, not written over it.
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    float* voiced = buffer.getWritePointer (0, startSample);
    float* breathOut = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, chunkSize);
        const int rendered = renderChunk (voiced + done, breathOut != nullptr ? breathOut + done : nullptr, n);
        // A short chunk means the envelope went idle inside it; the samples after it are left as
        // they were.
        if (rendered < n)
        {
            finishNote();
            return;
        }
        done += n;
    }
}

// Renders up to numSamples (at most chunkSize) through stack arrays and returns how many samples
// were made before the envelope went idle; 0 means it was idle from the start.
int SynthVoice::renderChunk (float* voiced, float* breathOut, int numSamples) noexcept
{
    // Nothing below changes within a render call: the wheel and the settings move
    // between calls only.
    const double base = (double) bendFactor * noteFrequency * tuneFactor;
    const float q = tight * tight;
    const bool blended = blend > 0.001f;

    float lfoValues[chunkSize], amps[chunkSize], auxes[chunkSize], ramps[chunkSize];
    double glides[chunkSize];
    float gains[chunkSize], pitchMods[chunkSize], thresholds[chunkSize];
    float noiseFrequencies[chunkSize], glottisFrequencies[chunkSize], tensenesses[chunkSize], vibratoRates[chunkSize];
    float breath[chunkSize], aspiration[chunkSize], glottal[chunkSize];

    // The modulators, each on its own for the run: the voice ends at the first sample at
    // which the amplitude envelope is idle. A settled envelope gives the same value at every
    // sample, and an LFO that reaches nothing only has to move on.
    int n = 0;
    if (amplitudeEnvelope.isSteady())
    {
        n = numSamples;
        std::fill_n (amps, n, amplitudeEnvelope.getNextSample());
    }
    else
    {
        for (; n < numSamples && ! amplitudeEnvelope.isIdle(); ++n)
            amps[n] = amplitudeEnvelope.getNextSample();
    }

    if (n == 0)
        return 0;

    // With all three LFO depths at 0 the values are zeros, and skip moves the LFO on by n while
    // keeping its last value.
    if (pitchDepth == 0.0f && tensenessDepth == 0.0f && tremoloDepth == 0.0f)
    {
        std::fill_n (lfoValues, n, 0.0f);
        lastLfoValue = lfo.skip (n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            lastLfoValue = lfoValues[i] = lfo.getNextSample();
    }

    if (! auxOn)
        std::fill_n (auxes, n, 0.0f);
    else if (auxEnvelope.isSteady())
        std::fill_n (auxes, n, auxEnvelope.getNextSample());
    else
        for (int i = 0; i < n; ++i)
            auxes[i] = auxEnvelope.getNextSample();

    // While glidePosition is at most 1, each sample steps it and sets the factor to
    // semitoneRatio^((1 - p) start + p end); once it passes 1, the rest of the chunk takes
    // glideEndFactor.
    if (glideOn && glidePosition <= 1.0)
    {
        for (int i = 0; i < n; ++i)
        {
            double g = glideEndFactor;
            if (glidePosition <= 1.0)
            {
                glidePosition += glideIncrement;
                g = std::pow (semitoneRatio, (1.0 - glidePosition) * glideStart + glidePosition * glideEnd);
            }
            glides[i] = g;
        }
    }
    else
    {
        std::fill_n (glides, n, glideEndFactor);
    }

    // A ramp at rest gives its target at every sample.
    if (aspirationRamp.isSmoothing())
        for (int i = 0; i < n; ++i)
            ramps[i] = aspirationRamp.getNextValue();
    else
        std::fill_n (ramps, n, aspirationRamp.getTargetValue());

    // What follows from the modulators, on whole vectors.
    const double noiseBase = 2.0 * noiseShift * base;
    const double glottisBase = octaveFactor * base;
    for (int i = 0; i < n; ++i)
    {
        const float lfoValue = lfoValues[i], aux = auxes[i];
        const float pitchMod = pitchDepth * lfoValue;
        const float tightMod = (lfoValue + 1.0f) * tensenessDepth + toTenseness * aux;

        pitchMods[i] = pitchMod;
        // The clamp keeps the inner term in 0..1, and 0.9 x + 0.1 halved puts the thresholds in
        // 0.05..0.5.
        thresholds[i] = (0.9f * fastmath::clampTo ((q + tightMod) * 0.5f + 0.5f, 0.0f, 1.0f) + 0.1f) * 0.5f;
        noiseFrequencies[i] = (float) (noiseBase * glides[i]);
        tensenesses[i] = tight + tightMod;
        vibratoRates[i] = 6.0f + 2.0f * fastmath::clampTo (toVibrato * aux, -1.0f, 1.0f);
        // Tremolo scales the gain by 1 - lfo * depth: a depth of 0.5 at an LFO value of 1 halves
        // the gain.
        gains[i] = amps[i] * level * keyScale * (1.0f - lfoValue * tremoloDepth);
        glottisFrequencies[i] = (float) (glottisBase * glides[i] * (1.0 + pitchMod));
    }

    // The sources, a run of samples at a time.
    noise.processBlock (noiseFrequencies, n, breathLevel != 0.0f, breath, aspiration);
    for (int i = 0; i < n; ++i)
        aspiration[i] *= ramps[i] * breathLevel;
    glottis.processBlock (glottisFrequencies, tensenesses, vibratoRates, aspiration, glottal, n);

    const auto ratios = formantRatios (formantMode);
    const double formantBase = base * formantShift;
    multiPulse.depth = multiPulseDepth;

    // The voiced signal, with the multi-pulse oscillator blended in.
    float voicedSignal[chunkSize], bright[chunkSize], shaped[chunkSize];
    for (int i = 0; i < n; ++i)
        voicedSignal[i] = 0.5f * glottal[i] * gains[i];

    if (blended)
    {
        multiPulse.rampAmplitude = 1.0f;
        for (int i = 0; i < n; ++i)
        {
            multiPulse.thresholdRatio = thresholds[i];
            const float m = multiPulse.getNextSample (2.0 * base * (1.0 + pitchMods[i]));
            // Blend 0 keeps the glottal signal; blend 1 gives the pulse oscillator at 0.29 times
            // the same gain.
            voicedSignal[i] = (1.0f - blend) * voicedSignal[i] + blend * 0.29f * m * gains[i];
        }
    }

    // Brightness: the voiced signal less two one-pole low-passes tuned to the note.
    float low1 = y1, low2 = y2;
    for (int i = 0; i < n; ++i)
    {
        // Each stage subtracts its low-pass from its input, using the state of the previous
        // sample, so bright is 2v less low1, less the low-pass of that difference. The states
        // carry across chunks in y1 and y2.
        const float x2 = 2.0f * voicedSignal[i];
        const float dd = x2 - low1;
        low1 = flushTiny (a1 * x2 + b1 * low1);
        bright[i] = dd - low2;
        low2 = flushTiny (a2 * dd + b2 * low2);
    }
    y1 = low1;
    y2 = low2;

    // The formant pair, while its ramp is above 0; without it, twice the voiced signal.
    // A ramp at rest at 0 gives 0 at every sample.
    if (! formantRamp.isSmoothing() && formantRamp.getTargetValue() <= 0.0f)
    {
        for (int i = 0; i < n; ++i)
            shaped[i] = 2.0f * voicedSignal[i];
    }
    else
    {
        for (int i = 0; i < n; ++i)
            shaped[i] = formantPair (voicedSignal[i], formantBase, ratios.r1, ratios.r2, auxes[i]);
    }

    for (int i = 0; i < n; ++i)
        shaped[i] += brightness * bright[i];

    float dcIn = dcPreviousInput, dcOut = dcPreviousOutput;
    for (int i = 0; i < n; ++i)
        voiced[i] += dcBlockStep (shaped[i], dcCoefficient, dcIn, dcOut);
    dcPreviousInput = dcIn;
    dcPreviousOutput = dcOut;

    if (breathOut != nullptr)
        for (int i = 0; i < n; ++i)
            breathOut[i] += breath[i] * gains[i];

    return n;
}
