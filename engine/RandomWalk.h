#pragma once

#include "engine/RandomGenerator.h"

// A position that rises and falls between bounds drawn anew at every rise, at
// speeds drawn from a base and a spread, followed by a smoother. The random LFO
// shape and the chaos modulation are built on it. Its owner sets the fields
// directly where a setting has no operation of its own.
class RandomWalk
{
public:
    float getNextSample() noexcept;

    // Draws from another generator from now on (nullptr: back to its own), so that
    // walks of one thread can share one stream. The generator must outlive the walk.
    void useGenerator (RandomGenerator* shared) noexcept { sharedGenerator = shared; }

    // Sample rate and its reciprocal.
    void setSampleRate (float newSampleRate) noexcept;

    // Smoothing coefficient (2 pi / sampleRate) * c, c = 0.1 while the spread is
    // below 0.1, else min (sampleRate / 8, spread).
    void updateSmoothingCoefficient() noexcept;

    float sampleRate = 48000.0f;
    float sampleRateReciprocal = 1.0f / 48000.0f;
    float upStep = 0.1f, downStep = 0.1f;
    float rateBase = 0.5f, rateSpread = 1.5f;
    float position = 0.0f;
    float upperBound = 1.0f, lowerBound = -1.0f;
    bool rising = true, wasRising = false;
    double smoothed = 0.0;
    double smoothingCoefficient = (2.0 * 3.14159265358979323846 / 48000.0) * 1.5;
    double previousDifference = 0.0;

    // Owned by the walk: a walk lives on one thread, and so does its generator.
    RandomGenerator random;

private:
    RandomGenerator* sharedGenerator = nullptr;
};
