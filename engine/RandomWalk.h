#pragma once

#include <cstdint>

// A wandering value that rises and falls between bounds drawn anew for every rise,
// at speeds drawn anew with the bounds, followed by a light smoother. All walks of a
// thread draw from that thread's own generator, so walks on one thread decorrelate.
class RandomWalk
{
public:
    float getNextSample() noexcept;

    // Sample rate with its reciprocal; the smoother follows.
    void setSampleRate (float newSampleRate) noexcept;

    // Speeds (position units per second are 2 * (base + spread * u)); the smoother follows.
    void setSpeed (float base, float spread) noexcept;

    // Smoothing coefficient from the current spread and sample rate.
    void updateSmoothing() noexcept;

    // Back to the start of a rise at position 0 with an empty smoother.
    void restart() noexcept;

    // The calling thread's generator: a uniform integer in 0 .. 2^31 - 1.
    static uint32_t nextRandom() noexcept;
    static void seedThisThread (uint64_t seed) noexcept;

    float sampleRate = 48000.0f;
    float reciprocalSampleRate = 1.0f / 48000.0f;
    float upStep = 0.1f, downStep = 0.1f;
    float rateBase = 0.5f, rateSpread = 1.5f;
    float position = 0.0f;
    float upperBound = 1.0f, lowerBound = -1.0f;
    bool rising = true, wasRising = false;
    double smoothed = 0.0;
    double smoothingCoefficient = (6.283185307179586 / 48000.0) * 1.5;
    double previousDifference = 0.0;
};
