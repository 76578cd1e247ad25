#pragma once

#include "engine/FxDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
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

    // Allocates the delay lines for the rate (two seconds, rounded up to a power of two).
    void prepare (float sampleRate);

    // Silences every line, tap, filter and the reverb tail; keeps the delay time.
    void reset();

    // One block on channels 0 and 1 with the stage's parameters (each 0 ... 1).
    void process (juce::AudioBuffer<float>& buffer, float delay, float regen, float mod,
                  float shimmer, float mix) noexcept;

    int getDelayLineSize() const noexcept { return delayLineA->getSize(); }

    static constexpr int shimmerLineSize = 1 << 18;

private:
    // Uniform 31-bit integers for the random walks; fixed start, never reseeded.
    class RandomSource
    {
    public:
        uint32_t next() noexcept;

    private:
        uint64_t state = 0x9e3779b97f4a7c15ull;
    };

    // The random shape of the synthesiser's LFO: a bounded random walk whose speed and
    // turning points are drawn anew at every rise, smoothed and scaled by 1.2.
    class RandomLfo
    {
    public:
        RandomLfo (float sampleRate, RandomSource& source);
        void prepare (float sampleRate) noexcept;
        void setRate (float hz) noexcept;
        float getNextSample() noexcept;

    private:
        void updateSmoothing() noexcept;
        float draw() noexcept;

        RandomSource& random;
        float walkRate = 48000.0f;
        float upStep = 0.1f, downStep = 0.1f;
        float rateBase = 0.5f, rateSpread = 1.5f;
        float position = 0.0f;
        float upperBound = 1.0f, lowerBound = -1.0f;
        bool rising = true, wasRising = false;
        double smoothed = 0.0;
        double smoothing = 2.0 * 3.141592653589793 / 48000.0 * 1.5;
        double previousDifference = 0.0;
    };

    void setBlockParameters (float delay, float regen, float mod, float shimmer, float mix) noexcept;
    float readShimmerTap (const std::vector<float>& line, double phase) const noexcept;

    std::unique_ptr<FxDelayLine> delayLineA, delayLineB;
    RandomSource random;
    std::unique_ptr<RandomLfo> lfoA, lfoB;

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
