#include "engine/SimplexNoise.h"

#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

namespace
{
    // The permutation of Perlin's improved-noise reference implementation.
    constexpr std::array<int32_t, 256> basePermutation {
        151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
        140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
        247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
        57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
        74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
        60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
        65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
        200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
        52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
        207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
        119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
        129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
        218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
        81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
        184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
        222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180
    };

    // The twelve edge directions of 3-D simplex noise, reduced to x and y.
    constexpr std::array<std::array<float, 2>, 12> gradients { {
        { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 },
        { 1, 0 }, { -1, 0 }, { 1, 0 }, { -1, 0 },
        { 0, 1 }, { 0, -1 }, { 0, 1 }, { 0, -1 }
    } };

    // floor for the lattice coordinates (|v| < 2^62), without a library call: the same
    // value as std::floor.
    inline double floorOf (double v) noexcept
    {
        const auto whole = (double) (int64_t) v;
        return whole > v ? whole - 1.0 : whole;
    }

    constexpr float F2 = 0.36602542f; // (sqrt 3 - 1) / 2
    constexpr float G2 = 0.21132487f; // (3 - sqrt 3) / 6

    // A corner's contribution; a select rather than a branch, so that runs vectorise.
    BRENVALE_ALWAYS_INLINE float corner (const std::array<float, 2>& g, float dx, float dy) noexcept
    {
        float w = 0.5f - dx * dx - dy * dy;
        w = fastmath::select (w < 0.0f, 0.0f, w);
        w *= w;
        return w * w * (g[0] * dx + g[1] * dy);
    }

    // The noise at the points t[0..n-1], all in the cell (ci, cj) with second corner
    // offset (i1, 1 - i1), computed as getValue computes it.
    BRENVALE_ALWAYS_INLINE void valuesInOneCell (double ci, double cj, double u, int i1, const std::array<float, 2>& g0,
                                                const std::array<float, 2>& g1, const std::array<float, 2>& g2,
                                                const double* __restrict t, float* __restrict out, int n) noexcept
    {
        const float i1f = (float) i1, j1f = (float) (1 - i1);
        for (int k = 0; k < n; ++k)
        {
            const double x = 1.2 * t[k];
            const double y = -0.7 * t[k];
            const auto x0 = (float) (x - ci + u);
            const auto y0 = (float) (y - cj + u);
            const float x1 = x0 - i1f + G2;
            const float y1 = y0 - j1f + G2;
            const float x2 = x0 - 1.0f + 2.0f * G2;
            const float y2 = y0 - 1.0f + 2.0f * G2;
            out[k] = 70.0f * (corner (g0, x0, y0) + corner (g1, x1, y1) + corner (g2, x2, y2));
        }
    }
}

SimplexNoise::SimplexNoise (uint32_t seedValue) noexcept
{
    if (fastmath::wideVectorsAvailable())
        valuesInCell = &SimplexNoise::valuesInCellWide;
    seed (seedValue);
}

void SimplexNoise::seed (uint32_t s) noexcept
{
    // Small seeds (and those whose low half reads negative) would leave the high byte
    // empty: spread the low byte into it.
    if ((int16_t) (uint16_t) (s & 0xffffu) < 256)
        s |= s << 8;

    const auto lo = (int32_t) (s & 255u);
    const auto hi = (int32_t) ((s >> 8) & 255u);

    for (size_t i = 0; i < 256; ++i)
    {
        const int32_t v = basePermutation[i] ^ ((i & 1) != 0 ? lo : hi);
        perm[i] = perm[i + 256] = v;
        grad[i] = grad[i + 256] = gradients[(size_t) (v % 12)];
    }
}

float SimplexNoise::getValue (double t) const noexcept
{
    // Cell and in-cell offsets in 64-bit; the offsets are small, the rest runs in 32-bit.
    const double x = 1.2 * t;
    const double y = -0.7 * t;
    const double s = (x + y) * (double) F2;
    const double ci = floorOf (x + s);
    const double cj = floorOf (y + s);
    const double u = (ci + cj) * (double) G2;
    const auto x0 = (float) (x - ci + u);
    const auto y0 = (float) (y - cj + u);

    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;

    const float x1 = x0 - (float) i1 + G2;
    const float y1 = y0 - (float) j1 + G2;
    const float x2 = x0 - 1.0f + 2.0f * G2;
    const float y2 = y0 - 1.0f + 2.0f * G2;

    // Reduce the cell into 0..255 (also for negative coordinates).
    const auto i = (int) ((int64_t) ci & 255);
    const auto j = (int) ((int64_t) cj & 255);

    const auto& g0 = grad[(size_t) (i + perm[(size_t) j])];
    const auto& g1 = grad[(size_t) (i + i1 + perm[(size_t) (j + j1)])];
    const auto& g2 = grad[(size_t) (i + 1 + perm[(size_t) (j + 1)])];

    return 70.0f * (corner (g0, x0, y0) + corner (g1, x1, y1) + corner (g2, x2, y2));
}

void SimplexNoise::valuesInCellPlain (const Cell& c, const double* t, float* out, int n) const noexcept
{
    valuesInOneCell (c.ci, c.cj, c.u, c.i1, c.g0, c.g1, c.g2, t, out, n);
}

#if BRENVALE_WIDE_VECTORS
BRENVALE_WIDE_TARGET void SimplexNoise::valuesInCellWide (const Cell& c, const double* t, float* out, int n) const noexcept
{
    valuesInOneCell (c.ci, c.cj, c.u, c.i1, c.g0, c.g1, c.g2, t, out, n);
}
#else
void SimplexNoise::valuesInCellWide (const Cell& c, const double* t, float* out, int n) const noexcept
{
    valuesInCellPlain (c, t, out, n);
}
#endif

void SimplexNoise::getValues (const double* t, float* out, int n) const noexcept
{
    if (n <= 0)
        return;

    // The run stays in one cell when its ends do, with a margin for the rounding of the
    // skewed coordinates (x + s grows with t, y + s falls; each only up to a few units in
    // the last place out of step). The corner order follows x0 - y0, which grows with t.
    const auto skewed = [] (double v, double& xs, double& ys)
    {
        const double x = 1.2 * v, y = -0.7 * v, s = (x + y) * (double) F2;
        xs = x + s;
        ys = y + s;
    };
    double xa, ya, xb, yb;
    skewed (t[0], xa, ya);
    skewed (t[n - 1], xb, yb);
    const double margin = 1.0e-9 + 1.0e-12 * std::abs (xb);
    const double ci = std::floor (xa), cj = std::floor (ya);

    bool oneCell = t[n - 1] >= t[0] && std::floor (xb) == ci && std::floor (yb) == cj && xa - ci > margin
                   && ci + 1.0 - xb > margin && cj + 1.0 - ya > margin && yb - cj > margin;

    Cell cell;
    if (oneCell)
    {
        cell.ci = ci;
        cell.cj = cj;
        cell.u = (ci + cj) * (double) G2;
        const auto corner0 = [&] (double v)
        {
            const double x = 1.2 * v, y = -0.7 * v;
            return (float) (x - ci + cell.u) > (float) (y - cj + cell.u) ? 1 : 0;
        };
        cell.i1 = corner0 (t[0]);
        oneCell = corner0 (t[n - 1]) == cell.i1;
    }

    if (! oneCell)
    {
        for (int k = 0; k < n; ++k)
            out[k] = getValue (t[k]);
        return;
    }

    const int j1 = 1 - cell.i1;
    const auto i = (int) ((int64_t) ci & 255);
    const auto j = (int) ((int64_t) cj & 255);
    cell.g0 = grad[(size_t) (i + perm[(size_t) j])];
    cell.g1 = grad[(size_t) (i + cell.i1 + perm[(size_t) (j + j1)])];
    cell.g2 = grad[(size_t) (i + 1 + perm[(size_t) (j + 1)])];
    (this->*valuesInCell) (cell, t, out, n);
}

namespace
{
    std::atomic<int64_t> fixedSeedClock { -1 };
}

int64_t SimplexNoise::seedClockMillis() noexcept
{
    const auto fixed = fixedSeedClock.load (std::memory_order_relaxed);
    return fixed >= 0 ? fixed : juce::Time::currentTimeMillis();
}

void SimplexNoise::fixSeedClock (int64_t millis) noexcept
{
    fixedSeedClock.store (millis < 0 ? -1 : millis, std::memory_order_relaxed);
}
