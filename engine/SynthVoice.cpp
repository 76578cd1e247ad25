#include "engine/SynthVoice.h"

#include "engine/ParamDefinition.h"

#include <algorithm>
#include <cmath>

namespace
{
    // exp(p) on -pi..0 as a polynomial: the brightness poles are set at note-on only.
    float expApprox (float p) noexcept
    {
        return 1.0f + p * (0.9996869f + p * (0.49898857f + p * (0.16586538f + p * (0.041572135f + p * 0.0083126957f))));
    }

    // Formant ratios (r1, r2) of the "BP filters" choices 1..4; other modes sit at F.
    struct FormantRatios { double r1, r2; };

    FormantRatios formantRatios (int mode) noexcept
    {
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
    return sound != nullptr && enabled;
}

float SynthVoice::bendFactorFor (int wheelValue, float bendRangeSemitones) noexcept
{
    return (float) std::pow (semitoneRatio, (double) bendRangeSemitones * (wheelValue * 0.00012208 - 1.00004035));
}

int SynthVoice::velocityByte (float velocity, float offset) noexcept
{
    return (int) std::nearbyint (127.0f * std::tanh (std::clamp (velocity, 0.0f, 1.0f) + offset));
}

void SynthVoice::prepare (double fs, int samplesPerBlock)
{
    amplitudeEnvelope.prepare ((float) fs);
    auxEnvelope.prepare ((float) fs);

    sampleRate = (float) fs;
    multiPulse.prepare (8, fs);

    dcPreviousInput = dcPreviousOutput = 0.0f;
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
    cutoffCeiling = (float) std::min (16000.0, 0.49 * fs);

    cutoffRamp1.reset (fs, 0.01);
    cutoffRamp2.reset (fs, 0.01);
    formantRamp.reset (fs, 0.01);
    aspirationRamp.reset (fs, 0.04);

    setCurrentPlaybackSampleRate (fs);

    keyScaleTable.resize ((size_t) numNotes);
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
    glideIncrement = 1.0 / (glideSampleRate * s.glideTime);
    multiPulse.glideIncrement = 1.0 / (multiPulse.oversampledRate * s.glideTime / multiPulse.oversampling);

    tight = s.tight;
    const float q = tight * tight;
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

    const int note = juce::jlimit (0, numNotes - 1, midiNoteNumber);
    noteFrequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);

    const double x = noteFrequency / sampleRate;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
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

float SynthVoice::dcBlock (float input) noexcept
{
    float out = input - dcPreviousInput + dcCoefficient * dcPreviousOutput;
    dcPreviousInput = std::isfinite (input) ? input : 0.0f;

    if (! std::isfinite (out))
        out = 0.0f;
    dcPreviousOutput = flushTiny (out);
    return out;
}

void SynthVoice::finishNote() noexcept
{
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

    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    float* voiced = buffer.getWritePointer (0, startSample);
    float* breathOut = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    // Nothing below changes within this call: the wheel and the settings move
    // between calls only.
    const double base = (double) bendFactor * noteFrequency * tuneFactor;
    const float q = tight * tight;
    const auto ratios = formantRatios (formantMode);
    const double formantBase = base * formantShift;
    multiPulse.depth = multiPulseDepth;

    for (int i = 0; i < numSamples; ++i)
    {
        if (amplitudeEnvelope.isIdle())
        {
            finishNote();
            return;
        }

        const float lfoValue = lfo.getNextSample();
        lastLfoValue = lfoValue;

        const float amp = amplitudeEnvelope.getNextSample();
        const float aux = auxOn ? auxEnvelope.getNextSample() : 0.0f;

        const float pitchMod = pitchDepth * lfoValue;
        const float tightMod = (lfoValue + 1.0f) * tensenessDepth + toTenseness * aux;

        multiPulse.thresholdRatio = (0.9f * std::clamp ((q + tightMod) * 0.5f + 0.5f, 0.0f, 1.0f) + 0.1f) * 0.5f;
        multiPulse.rampAmplitude = 1.0f;

        double g = glideEndFactor;
        if (glideOn && glidePosition <= 1.0)
        {
            glidePosition += glideIncrement;
            g = std::pow (semitoneRatio, (1.0 - glidePosition) * glideStart + glidePosition * glideEnd);
        }

        const auto noiseOut = noise.getNextSample ((float) (2.0 * noiseShift * base * g), breathLevel != 0.0f);

        glottis.targetTenseness = tight + tightMod;
        glottis.vibratoFrequency = 6.0f + 2.0f * std::clamp (toVibrato * aux, -1.0f, 1.0f);

        const float gain = amp * level * keyScale * (1.0f - lfoValue * tremoloDepth);

        glottis.targetFrequency = (float) (octaveFactor * base * g * (1.0 + pitchMod));

        const float r = aspirationRamp.getNextValue();
        const float gs = glottis.getNextSample (r * breathLevel * noiseOut.aspiration);

        float s = 0.5f * gs * gain;

        if (blend > 0.001f)
        {
            const float m = multiPulse.getNextSample (2.0 * base * (1.0 + pitchMod));
            s = (1.0f - blend) * s + blend * 0.29f * m * gain;
        }

        // Brightness: the voiced signal less two one-pole low-passes tuned to the note.
        const float x2 = 2.0f * s;
        const float dd = x2 - y1;
        y1 = flushTiny (a1 * x2 + b1 * y1);
        const float bright = dd - y2;
        y2 = flushTiny (a2 * dd + b2 * y2);

        const float fr = formantRamp.getNextValue();
        float v;

        if (fr > 0.0f)
        {
            const float formantSemitones = aux * toFormant;
            const double F = formantSemitones != 0.0f ? formantBase * std::pow (semitoneRatio, (double) formantSemitones)
                                                      : formantBase;
            cutoffRamp1.setTargetValue ((float) std::clamp (F * ratios.r2, 20.0, (double) cutoffCeiling));
            cutoffRamp2.setTargetValue ((float) std::clamp (F * ratios.r1, 20.0, (double) cutoffCeiling));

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
            v = (1.0f - fr) * s + fr * pair;
        }
        else
        {
            v = 2.0f * s;
        }

        v += brightness * bright;

        voiced[i] += dcBlock (v);
        if (breathOut != nullptr)
            breathOut[i] += noiseOut.breath * gain;
    }
}
