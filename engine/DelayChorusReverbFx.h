#pragma once

#include "engine/FxDelayLine.h"
#include "engine/LFO.h"
#include "engine/RandomGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// The last effect of the chain: the mono sum feeds two cross-coupled delay lines whose
// times wander under two random LFOs, through a saturating input with an octave-up
// shimmer (two crossfaded moving taps); a small reverb follows the delays. "shimmer"
// also crossfades the output from the delays toward the reverb.
class DelayChorusReverbFx
{
public:
    DelayChorusReverbFx();
    ~DelayChorusReverbFx();

    // Allocates the delay lines for the rate (two seconds, rounded up to a power of two); a rate
    // outside SampleRateRange is taken as the nearest inside.
    void prepare (float sampleRate);

    // Silences every line, tap, filter and the reverb tail; keeps the delay time.
    void reset();

    // One block on channels 0 and 1 with the stage's parameters (each 0 ... 1).
    void process (juce::AudioBuffer<float>& buffer, float delay, float regen, float mod,
                  float shimmer, float mix) noexcept;

    int getDelayLineSize() const noexcept { return delayLineA->getSize(); }

    static constexpr int shimmerLineSize = 1 << 18;

private:
    void setBlockParameters (float delay, float regen, float mod, float shimmer, float mix) noexcept;
    float readShimmerTap (const std::vector<float>& line, double phase) const noexcept;

    std::unique_ptr<FxDelayLine> delayLineA, delayLineB;
    // One stream for both walks (each turn of one moves the other's draws); it
    // outlives the LFOs that prepare rebuilds.
    RandomGenerator random;
    std::unique_ptr<LFO> lfoA, lfoB;

    juce::Reverb reverb;
    juce::dsp::IIR::Filter<float> reverbHighPassA, reverbHighPassB;

    // Allocated once at construction (2 x 1 MB), never on the audio thread.
    std::vector<float> shimmerLineA, shimmerLineB;
    int shimmerWriteIndex = 1024;
    double tapPhaseA = 0.0, tapPhaseB = 0.0;
    double crossingA = 0.0, crossingB = 0.0;
    float sine = 1.0f, cosine = 0.0f, oscillatorStep = 0.0f;
    double tapIncrement = 0.0;
    double tapStart = 0.01;
    float shimmerRate = 44100.0f;

    float toneState = 0.0f;
    float toneFactor = 6.28319f / 44100.0f;

    juce::SmoothedValue<double> delaySmoother;

    float mix = 0.0f, depth = 0.03f, feedback = 0.3f, toneFrequency = 233.0f, halfShimmer = 0.0f;
    float delayGain = 1.0f, reverbGain = 0.0f;
    float outA = 0.0f, outB = 0.0f;
    double sampleRate = 44100.0;
};
