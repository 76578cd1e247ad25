#include "engine/SimplexNoise.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    std::vector<float> sequence (const SimplexNoise& n, double from, double step, int count)
    {
        std::vector<float> v;
        for (int i = 0; i < count; ++i)
            v.push_back (n.getValue (from + step * i));
        return v;
    }

    // The textbook single-precision evaluation, to hold the 64-bit cell lookup against.
    float plainValue (const SimplexNoise& n, float t)
    {
        const float F2 = 0.36602542f, G2 = 0.21132487f;
        const float x = 1.2f * t, y = -0.7f * t;
        const float s = (x + y) * F2;
        const int i = (int) std::floor (x + s), j = (int) std::floor (y + s);
        const float u = (float) (i + j) * G2;
        const float x0 = x - (float) i + u, y0 = y - (float) j + u;
        const int i1 = x0 > y0 ? 1 : 0, j1 = 1 - i1;
        const float xs[3] = { x0, x0 - (float) i1 + G2, x0 - 1.0f + 2.0f * G2 };
        const float ys[3] = { y0, y0 - (float) j1 + G2, y0 - 1.0f + 2.0f * G2 };
        const int ii = i & 255, jj = j & 255;
        const int idx[3] = { ii + n.perm[(size_t) jj], ii + i1 + n.perm[(size_t) (jj + j1)], ii + 1 + n.perm[(size_t) (jj + 1)] };
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            float w = 0.5f - xs[c] * xs[c] - ys[c] * ys[c];
            if (w >= 0.0f)
                sum += w * w * w * w * (n.grad[(size_t) idx[c]][0] * xs[c] + n.grad[(size_t) idx[c]][1] * ys[c]);
        }
        return 70.0f * sum;
    }
}

TEST (SimplexNoise, SameSeedSameSequenceOtherSeedOtherSequence)
{
    const SimplexNoise a (0x12345678u), b (0x12345678u), c (0x12345679u);
    const auto sa = sequence (a, 0.013, 0.37, 2000);
    EXPECT_EQ (sa, sequence (b, 0.013, 0.37, 2000));

    int differing = 0;
    const auto sc = sequence (c, 0.013, 0.37, 2000);
    for (size_t i = 0; i < sa.size(); ++i)
        differing += std::abs (sa[i] - sc[i]) > 1e-3f ? 1 : 0;
    EXPECT_GT (differing, 1000);

    // Reseeding an instance gives the sequence of a fresh one.
    SimplexNoise d (99u);
    d.seed (0x12345678u);
    EXPECT_EQ (sa, sequence (d, 0.013, 0.37, 2000));
}

TEST (SimplexNoise, SeedsWithASmallOrNegativeLowHalfSpreadTheLowByte)
{
    // s | (s << 8) for low halves 0x0000..0x00FF and 0x8000..0xFFFF, untouched otherwise.
    struct Case { uint32_t a, b; bool same; };
    const Case cases[] = {
        { 0x00000005u, 0x00000505u, true },   // 5 -> 0x505
        { 0x00000000u, 0x00010000u, true },   // only the low 16 bits matter here
        { 0x00008005u, 0x00008505u, true },   // negative low half: high byte 0x80 | 0x05
        { 0x000000ffu, 0x0000ffffu, true },
        { 0x00000100u, 0x00000101u, false },  // 256 is left alone
        { 0x00007f05u, 0x00000505u, false },
    };
    for (const auto& c : cases)
    {
        const SimplexNoise a (c.a), b (c.b);
        EXPECT_EQ (a.perm == b.perm, c.same) << std::hex << c.a << " vs " << c.b;
    }

    // Entries 256..511 repeat 0..255; each gradient belongs to its permutation entry.
    const SimplexNoise n (0xCAFEF00Du);
    for (size_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ (n.perm[i], n.perm[i + 256]);
        EXPECT_EQ (n.grad[i], n.grad[i + 256]);
        EXPECT_GE (n.perm[i], 0);
        EXPECT_LE (n.perm[i], 255);
    }
}

TEST (SimplexNoise, ZeroAtTheOriginBoundedAndSmooth)
{
    float largest = 0.0f;
    for (uint32_t seed : { 1u, 0xDEADBEEFu, 0x00FF00FFu, 123456789u })
    {
        const SimplexNoise n (seed);
        EXPECT_EQ (n.getValue (0.0), 0.0f);

        float previous = n.getValue (-50.0);
        for (int i = 1; i <= 200000; ++i)
        {
            const float v = n.getValue (-50.0 + 0.0007 * i);
            ASSERT_LE (std::abs (v), 1.0f);
            // Continuous: a step of 0.0007 moves the value by far less than its range.
            ASSERT_LT (std::abs (v - previous), 0.02f);
            largest = std::max (largest, std::abs (v));
            previous = v;
        }
    }
    // It does use its range.
    EXPECT_GT (largest, 0.6f);
}

TEST (SimplexNoise, MatchesThePlainEvaluationNearZeroAndStaysFineAfterHours)
{
    const SimplexNoise n (0xA5A5A5A5u);
    for (int i = -2000; i <= 2000; ++i)
    {
        const float t = 0.0137f * (float) i;
        ASSERT_NEAR (n.getValue ((double) t), plainValue (n, t), 2e-5f) << t;
    }

    // After 20 minutes of a 44.1 kHz wobble clock (600 s at half speed) and after ten
    // hours, neighbouring samples still give distinct, close values: no staircase.
    for (double start : { 600.0, 4.07 * 36000.0 })
    {
        int repeats = 0;
        float previous = n.getValue (start);
        for (int i = 1; i <= 4000; ++i)
        {
            const float v = n.getValue (start + i * (0.5 / 44100.0));
            repeats += v == previous ? 1 : 0;
            EXPECT_LT (std::abs (v - previous), 1e-3f);
            previous = v;
        }
        EXPECT_LT (repeats, 40) << start;
    }
}

// Runs of points are computed a cell at a time on whole vectors: every value must equal the
// single lookup, for runs inside one cell, across cell edges and the diagonal where the corner
// order flips, at large clock values and for a run that goes backwards.
TEST (SimplexNoise, RunsGiveWhatSingleLookupsGive)
{
    SimplexNoise noise (4242u);
    struct Case { double start, step; int n; };
    const Case cases[] = {
        { 0.0, 0.5 / 48000.0, 64 },        // the breath wobble's clock, from its start
        { 0.37, 1.0e-3, 64 },              // crosses cell edges and corner flips
        { 12.0, 0.01, 64 },
        { 3600.0 * 5, 0.5 / 48000.0, 64 }, // after hours
        { 1.0, 0.0, 17 },                  // standing still
        { 5.0, -0.01, 64 },                // backwards: computed point by point
    };

    double t[64];
    float out[64];
    for (const auto& c : cases)
    {
        for (int k = 0; k < c.n; ++k)
            t[k] = c.start + c.step * k;
        noise.getValues (t, out, c.n);
        for (int k = 0; k < c.n; ++k)
            ASSERT_EQ (out[k], noise.getValue (t[k])) << "start " << c.start << " point " << k;
    }

    // A dense sweep in runs of 64: every kind of run boundary meets the fast path.
    for (int run = 0; run < 4000; ++run)
    {
        for (int k = 0; k < 64; ++k)
            t[k] = run * 0.013 + k * 0.0002;
        noise.getValues (t, out, 64);
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ (out[k], noise.getValue (t[k])) << "run " << run << " point " << k;
    }
}

// Fixing the seed clock makes every clock-seeded table repeat; releasing it returns to
// the wall clock.
TEST (SimplexNoise, AFixedSeedClockRepeatsTheTables)
{
    SimplexNoise::fixSeedClock (987654321);
    const SimplexNoise a, b;
    EXPECT_EQ (SimplexNoise::seedClockMillis(), 987654321);
    SimplexNoise::fixSeedClock (-1);

    EXPECT_EQ (a.perm, b.perm);
    for (double t : { 0.3, 7.7, 123.4 })
        EXPECT_EQ (a.getValue (t), b.getValue (t));
    EXPECT_NEAR ((double) SimplexNoise::seedClockMillis(), (double) juce::Time::currentTimeMillis(), 5000.0);
}
