/*
 * Builds the LFO's wavetable and phase increment. The increment turns a rate into 8.24 steps over
 * 256 table entries, and the table holds one cycle of sine, triangle or square plus a closing
 * entry. The random shape writes no table and leaves the previous one in place.
 */
#include "engine/LFO.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Phase increment for r Hz, cut toward zero; kept inside the int range for
    // rates the owner should never ask for.
    int32_t incrementFor (float hz, float sampleRate) noexcept
    {
        // At 44100 Hz, 1 Hz gives 256 / 44100 * 16777216 ≈ 97391.5, cut to 97391 per sample, so
        // the 32-bit phase wraps after about 44100 samples.
        const float inc = hz * 256.0f / sampleRate * 16777216.0f;
        if (std::isnan (inc))
            return 0;
        // 2147483520 is the largest float below 2^31, so the cast to int32_t stays in range.
        return (int32_t) std::clamp (inc, -2147483648.0f, 2147483520.0f);
    }
}

LFO::LFO (float sr) : sampleRate (sr)
{
    writeTable (Waveform::sine);
    phaseIncrement = incrementFor (1.0f, sampleRate);
}

void LFO::prepare (float sr) noexcept
{
    sampleRate = sr > 0.0f ? sr : 44100.0f;
    randomWalk.setSampleRate (sampleRate);
    randomWalk.updateSmoothingCoefficient();
}

void LFO::setRate (float hz) noexcept
{
    rate = hz;
    phaseIncrement = incrementFor (hz, sampleRate);
    randomWalk.rateBase = 0.5f * hz;
    randomWalk.rateSpread = 1.5f * hz;
    randomWalk.updateSmoothingCoefficient();
}

void LFO::setWaveform (Waveform shape) noexcept
{
    if (shape == waveform)
        return;

    waveform = shape;
    // The random shape keeps the previous table, which getNextSample then bypasses.
    if (shape != Waveform::random)
        writeTable (shape);
}

void LFO::writeTable (Waveform shape) noexcept
{
    constexpr float twoPi = 6.283185307179586f;

    for (int i = 0; i < 256; ++i)
    {
        const auto fi = (float) i;
        switch (shape)
        {
            case Waveform::sine:
                table[(size_t) i] = std::sin (twoPi * fi / 256.0f);
                break;
            case Waveform::triangle:
                // Rises to 1 at entry 64, crosses 0 at 128, reaches -1 at 192 and climbs back; for
                // example, entry 255 gives -1/64.
                table[(size_t) i] = i < 64    ? fi / 64.0f
                                  : i < 128   ? (128.0f - fi) / 64.0f
                                  : i < 192   ? -(fi - 128.0f) / 64.0f
                                              : (fi - 256.0f) / 64.0f;
                break;
            case Waveform::square:
                table[(size_t) i] = i < 128 ? 1.0f : -1.0f;
                break;
            case Waveform::random:
                return;
        }
    }

    // Entry 256 closes the cycle so that index 255 interpolates toward its start.
    table[256] = shape == Waveform::sine ? std::sin (twoPi) : (shape == Waveform::square ? 1.0f : 0.0f);
}
