#pragma once

#include <array>
#include <cstdint>

// Seeded 2-D simplex gradient noise read along a fixed line through the plane:
// the slow random source of the glottis's jitter and wander and of the breath wobble.
// Lookups are table reads only, safe for the audio thread.
class SimplexNoise
{
public:
    // The tables are seeded at once; by default from the millisecond wall clock.
    explicit SimplexNoise (uint32_t seedValue = millisecondClockSeed()) noexcept;

    // Refills the permutation and gradient tables from a 32-bit seed.
    void seed (uint32_t seedValue) noexcept;

    // Noise at the point (1.2 t, -0.7 t), in about -1..1. The lattice cell is found in
    // 64-bit so that a clock that has run for hours still moves the noise smoothly.
    float getValue (double t) const noexcept;

    // Noise at n points t[0..n-1] along the line, t non-decreasing: as getValue gives them,
    // but a run that stays in one lattice cell is computed on whole vectors.
    void getValues (const double* t, float* out, int n) const noexcept;

    // Wall clock in milliseconds (seconds * 1000 + microseconds / 1000) cut to 32 bits.
    static uint32_t millisecondClockSeed() noexcept { return (uint32_t) seedClockMillis(); }

    // The clock every clock-seeded generator of the engine reads (these tables, the breath
    // noise's random). Renders that must repeat sample for sample fix it; a negative value
    // returns to the wall clock.
    static int64_t seedClockMillis() noexcept;
    static void fixSeedClock (int64_t millis) noexcept;

    std::array<int32_t, 512> perm {};
    std::array<std::array<float, 2>, 512> grad {};

private:
    // The lattice cell of a point and the gradients of its three corners.
    struct Cell
    {
        double ci = 0.0, cj = 0.0, u = 0.0;
        int i1 = 0;
        std::array<float, 2> g0 {}, g1 {}, g2 {};
    };

    void valuesInCellPlain (const Cell&, const double* t, float* out, int n) const noexcept;
    void valuesInCellWide (const Cell&, const double* t, float* out, int n) const noexcept;
    void (SimplexNoise::*valuesInCell) (const Cell&, const double*, float*, int) const noexcept =
        &SimplexNoise::valuesInCellPlain;
};
