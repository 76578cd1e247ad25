#include "engine/SimplexNoise.h"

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

    constexpr float F2 = 0.36602542f; // (sqrt 3 - 1) / 2
    constexpr float G2 = 0.21132487f; // (3 - sqrt 3) / 6

    inline float corner (const std::array<float, 2>& g, float dx, float dy) noexcept
    {
        float w = 0.5f - dx * dx - dy * dy;
        if (w < 0.0f)
            return 0.0f;
        w *= w;
        return w * w * (g[0] * dx + g[1] * dy);
    }
}

SimplexNoise::SimplexNoise (uint32_t seedValue) noexcept
{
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
    const double ci = std::floor (x + s);
    const double cj = std::floor (y + s);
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
