#pragma once

#include <algorithm>
#include <cmath>

// The sample rates the engine is built for; the build sets the bounds (CMakeLists.txt) and gives
// the same to the VST3 wrapper, which refuses a host's set-up at any other rate. Prepared
// directly for another rate, the engine takes the nearest of these, so that no buffer is ever
// sized from a rate that is no number, negative or absurd.
struct SampleRateRange
{
    static constexpr double minimum = BRENVALE_MIN_SAMPLE_RATE;
    static constexpr double maximum = BRENVALE_MAX_SAMPLE_RATE;

    static bool contains (double rate) noexcept { return rate >= minimum && rate <= maximum; }

    // A rate that is no number becomes 44.1 kHz, the rate an instance starts with.
    static double nearest (double rate) noexcept
    {
        return std::isnan (rate) ? 44100.0 : std::clamp (rate, minimum, maximum);
    }
};
