#pragma once

#include "engine/RandomWalk.h"

#include <array>
#include <cstdint>

// Low-frequency oscillator: a 257-point wavetable read with a 32-bit 8.24 phase,
// or a random shape driven by a RandomWalk. One instance belongs to one thread.
class LFO
{
public:
    enum class Waveform : int { triangle = 0, sine = 1, square = 3, random = 5 };

    explicit LFO (float sampleRate);
    virtual ~LFO() = default;

    // A rate that is not above 0 is taken as 44100. The phase increment is kept.
    void prepare (float sampleRate) noexcept;
    void setRate (float hz) noexcept;
    // Rewrites the table only when a different table shape is asked for.
    void setWaveform (Waveform shape) noexcept;
    // Half a cycle: sine and triangle start at 0 falling, the square at -1.
    void restart() noexcept { phase = 0x80000000u; }

    float getNextSample() noexcept
    {
        if (waveform == Waveform::random)
        {
            const float v = 1.2f * randomWalk.getNextSample();
            return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        }

        const uint32_t index = phase >> 24;
        const float fraction = (float) (phase & 0xffffffu) * (1.0f / 16777216.0f);
        phase += (uint32_t) phaseIncrement;
        return (1.0f - fraction) * table[index] + fraction * table[index + 1];
    }

    // n samples at once when only the last one is wanted: returns what the n-th call of
    // getNextSample would, with the phase where n calls leave it.
    float skip (int n) noexcept
    {
        if (n <= 0)
            return 0.0f;
        if (waveform != Waveform::random)
            phase += (uint32_t) phaseIncrement * (uint32_t) (n - 1);
        else
            for (int i = 1; i < n; ++i)
                getNextSample();
        return getNextSample();
    }

    float getSampleRate() const noexcept { return sampleRate; }
    float getRate() const noexcept { return rate; }
    Waveform getWaveform() const noexcept { return waveform; }
    uint32_t getPhase() const noexcept { return phase; }
    void setPhase (uint32_t newPhase) noexcept { phase = newPhase; }
    int32_t getPhaseIncrement() const noexcept { return phaseIncrement; }
    const std::array<float, 257>& getTable() const noexcept { return table; }

    RandomWalk randomWalk;

private:
    void writeTable (Waveform shape) noexcept;

    float sampleRate;
    uint32_t phase = 0;
    int32_t phaseIncrement = 0;
    float rate = 1.0f;
    std::array<float, 257> table {};
    Waveform waveform = Waveform::sine;
};

// Shapes of the "lfowave" choices 1..4 ("sinus", "triangle", "square", "random").
constexpr std::array<LFO::Waveform, 4> lfoChoiceShapes { LFO::Waveform::sine, LFO::Waveform::triangle,
                                                         LFO::Waveform::square, LFO::Waveform::random };
