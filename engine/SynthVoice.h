#pragma once

#include "engine/GlottisOscillator.h"
#include "engine/LFO.h"
#include "engine/MultiPulseOscillator.h"
#include "engine/NoiseGenerator.h"
#include "engine/VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// One voice of the synthesiser. It adds its voiced sound (glottal source, optionally
// blended with the multi-pulse oscillator, brightness and formant filters, DC blocker)
// to channel 0 and its breath noise to channel 1, both scaled by the amplitude
// envelope, the level, the key scaling and the tremolo. The processor writes every
// setting once per block (applySettings); the voice never reads parameters itself.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    // Settings derived from the parameters, the same for every voice; the processor
    // builds them once per block.
    struct Settings
    {
        float attack1 = 0.01f, decay1 = 0.5f, sustain1 = 0.5f, release1 = 0.1f, velocity1 = 0.0f;
        float attack2 = 0.01f, decay2 = 0.5f, sustain2 = 0.5f, release2 = 0.1f, velocity2 = 0.0f;
        bool loop2 = false;
        float level = 1.0f;
        int formantMode = 0;
        float formantTarget = 0.0f;
        float formantResonance = juce::MathConstants<float>::sqrt2;
        double formantShift = 1.0;
        float brightness = 0.0f;
        float toTenseness = 0.0f, toVibrato = 0.0f, toFormant = 0.0f;
        bool auxOn = false;
        float octaveFactor = 1.0f;
        double multiPulseOctaveFactor = 0.5;
        double glideStart = 0.0, glideEnd = 0.0, glideEndFactor = 1.0;
        double glideTime = 0.01;      // seconds
        bool glideOn = false;
        float tight = 0.5f;
        bool lfoOn = false;
        LFO::Waveform lfoShape = LFO::Waveform::sine;
        float lfoRate = 1.0f;
        float pitchDepth = 0.0f, tensenessDepth = 0.0f, tremoloDepth = 0.0f;
        float bendRange = 1.0f;
        double tuneFactor = 1.0;
        float breathLevel = 0.0f;
        float noiseShift = 1.0f;
        int noiseColour = NoiseGenerator::blue;
        float vibratoAmount = 0.0f, wanderAmount = 0.0f;
        float pitchSmoothingTime = 0.001f, diplophonia = 0.0f;
        float blend = 0.0f;
        float lowPassHz = 4000.0f;
    };

    static constexpr int numNotes = 128;

    SynthVoice (int voiceIndex, std::atomic<int>* sharedPitchWheel);
    ~SynthVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    // Sets every rate-dependent member for the host's rate; allocates (filter states),
    // so never while the audio thread renders this voice.
    void prepare (double sampleRate, int samplesPerBlock);

    // The processor's once-per-block settings pass.
    void applySettings (const Settings& settings) noexcept;

    // semitoneRatio ^ (range * (w * 0.00012208 - 1.00004035)): about +-range semitones
    // at the wheel's ends, practically 1 at its centre 8192.
    static float bendFactorFor (int wheelValue, float bendRangeSemitones) noexcept;
    // Velocity byte of the envelopes: round(127 * tanh(clamp(v, 0, 1) + offset)).
    static int velocityByte (float velocity, float offset) noexcept;

    // One step of the DC blocker; a value that is tiny or not finite leaves it at 0.
    float dcBlock (float input) noexcept;

    float getLastLfoValue() const noexcept { return lastLfoValue; }
    float getVibratoRate() const noexcept { return glottis.vibratoFrequency; }

    bool enabled = true;
    const int voiceIndex;
    std::atomic<int>* const sharedPitchWheel;

    float sampleRate = 48000.0f;
    double noteFrequency = 440.0;
    float velocityOffset = 0.01f;
    juce::SmoothedValue<float> aspirationRamp { 1.0f };

    VoiceEnvelope amplitudeEnvelope, auxEnvelope;

    juce::dsp::StateVariableTPTFilter<float> bandPass1, bandPass2;
    juce::SmoothedValue<float> cutoffRamp1, cutoffRamp2, formantRamp;
    const float baseResonance = juce::MathConstants<float>::sqrt2;
    float formantResonance = juce::MathConstants<float>::sqrt2;
    float cutoffCeiling = 16000.0f;   // never at or above Nyquist, where the pair turns unstable

    float a1 = 0.0f, b1 = 0.0f, y1 = 0.0f;   // brightness stage 1
    float a2 = 0.0f, b2 = 0.0f, y2 = 0.0f;   // brightness stage 2

    int formantMode = 0;
    double formantShift = 1.0;
    float brightness = 0.0f;
    float keyScale = 1.0f;
    float level = 1.0f;
    float tight = 0.5f;

    MultiPulseOscillator multiPulse;
    float multiPulseDepth = 1.0f;    // from tight, once per block
    float blend = 0.0f;

    float dcPreviousInput = 0.0f, dcPreviousOutput = 0.0f, dcCoefficient = 0.99433f;

    GlottisOscillator glottis;
    NoiseGenerator noise;
    float breathLevel = 0.0f;
    float noiseShift = 1.0f;
    float octaveFactor = 1.0f;

    LFO lfo { 44100.0f };
    float pitchDepth = 0.0f, tensenessDepth = 0.0f, tremoloDepth = 0.0f;
    float lastLfoValue = 0.0f;

    float toTenseness = 0.0f, toVibrato = 0.0f, toFormant = 0.0f;
    bool auxOn = false;

    std::vector<float> keyScaleTable = std::vector<float> ((size_t) numNotes, 0.0f);

    float bendFactor = 1.0f;
    float bendRange = 12.0f;
    double tuneFactor = 1.0;

    double glideStart = 0.0, glideEnd = 0.0, glideIncrement = 0.0, glideEndFactor = 1.0, glidePosition = 0.0;
    bool glideOn = false;
    double glideSampleRate = 48000.0;

private:
    // The voice renders in runs of at most this many samples: the sources compute a run
    // at a time.
    static constexpr int chunkSize = 128;
    static_assert (chunkSize <= GlottisOscillator::maxBlock && chunkSize <= NoiseGenerator::maxBlock);

    // The amplitude envelope has fallen idle: the voice is free again.
    void finishNote() noexcept;

    // Adds up to numSamples samples; returns how many it rendered before the amplitude
    // envelope fell idle.
    int renderChunk (float* voiced, float* breathOut, int numSamples) noexcept;

    // One sample through the formant pair, blended in by the formant ramp (twice the input
    // while the ramp is at 0).
    float formantPair (float s, double formantBase, double r1, double r2, float aux) noexcept;

    // The DC blocker's step on states that a caller may keep in locals for a run.
    static float dcBlockStep (float input, float coefficient, float& previousInput, float& previousOutput) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
