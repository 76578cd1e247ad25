#pragma once

#include "engine/SimplexNoise.h"
#include "engine/TptFilter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <limits>

// Breath source of a voice. Every sample draws one noise value in the chosen colour and
// derives the breath signal (note-tracking high-pass, slow wobble, short comb echo whose
// delay follows the pitch) and the aspiration source (steeper note-tracking high-pass
// through tanh). getNextSample never allocates.
class NoiseGenerator
{
public:
    enum : int32_t { blue = 0, white = 1, pink = 2 };

    struct Output
    {
        float breath = 0.0f;
        float aspiration = 0.0f;
    };

    static constexpr int combLength = 2048;

    NoiseGenerator() noexcept;

    // Stores the rate, reseeds the wobble noise and the random generator from the clock
    // and prepares the steep high-pass (allocates its one-element states).
    void prepare (double sampleRate);

    // One sample for the noise frequency fn in Hz (the voice's pitch-tracking frequency).
    // An owner that scales the aspiration source by 0 may skip its tanh (it is 0 then).
    Output getNextSample (float fn, bool aspirationWanted = true) noexcept;

    static constexpr int maxBlock = 128;

    // A run of n <= maxBlock samples, as n calls of getNextSample would give them (to the
    // accuracy of the fast tanh), for the noise frequencies fn[0..n-1].
    void processBlock (const float* fn, int n, bool aspirationWanted, float* breath, float* aspiration) noexcept;

    // One raw noise value in the current colour (advances the colour filters).
    float nextNoiseValue() noexcept;

    // n raw noise values, as n calls of nextNoiseValue give them.
    void nextNoiseValues (float* out, int n) noexcept;

    double sampleRate = 44100.0;
    float sampleRateFloat = 44100.0f;
    float noiseFrequency = 300.0f;       // Hz, of the last sample rendered

    // The wobble clock in 64-bit: a 32-bit one stops advancing after minutes.
    double wobbleTime = 0.0;
    double wobbleStep = 3.0 / 44100.0;
    SimplexNoise wobbleNoise { SimplexNoise::millisecondClockSeed() ^ 0xDEADBEEFu };
    juce::Random random;

    std::array<float, 3> pinkStates {};
    float previousWhite = 0.0f;          // the Blue colour's previous draw
    int32_t colour = white;

    float integratorState1 = 0.0f;       // the two-integrator high-pass
    float integratorState2 = 0.0f;
    TptFilter steepHighPass;

    std::array<float, combLength> combLine {};
    int32_t combWritePosition = 0;
    float combGain = 0.6f;
    float combDelay = 4.0f;              // samples

private:
    // The values that follow from the noise frequency, kept while it stays the same.
    // (NaN: nothing derived yet; it equals no frequency.)
    float derivedFrequency = std::numeric_limits<float>::quiet_NaN();
    float derivedCombDelay = 4.0f, derivedIntegratorCoefficient = 0.0f;

    // tanh of n values, on whole vectors.
    static void saturatePlain (const float* in, float* out, int n) noexcept;
    static void saturateWide (const float* in, float* out, int n) noexcept;
    void (*saturate) (const float*, float*, int) noexcept = &NoiseGenerator::saturatePlain;
};
