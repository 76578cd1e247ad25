/*
 * Checks ChaosLfo, which blends a seeded random walk with a held logistic-map value. The tests
 * cover how setMu spreads the walk's speed and sets the map's growth, that the output stays within
 * [-1, 1] and crosses most of that range, that mix blends the two sources with equal-power
 * weights, and that a mix change takes effect on the very next sample. The helper builds each LFO
 * in one fixed order: seed, prepare at 48 kHz, mix, setMu, setRate. Runs with equal arguments and
 * seed therefore give the same samples and can be compared index by index.
 */
#include "engine/ChaosLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // With equal arguments, two calls return identical sequences, and the later tests rely on that
    // when they compare one run against another sample by sample.
    std::vector<float> run (float mix, float rate, float mu, int samples, uint64_t seed)
    {
        ChaosLfo lfo;
        lfo.randomWalk.random.seed (seed);
        lfo.prepare (48000.0f);
        lfo.mix = mix;
        lfo.setMu (mu);
        lfo.setRate (rate);
        std::vector<float> out ((size_t) samples);
        for (auto& v : out)
            v = lfo.getNextSample();
        return out;
    }
}

TEST (ChaosLfo, MuSetsTheSpeedSpreadAndTheGrowthInsideTheChaoticRange)
{
    ChaosLfo lfo;
    lfo.prepare (44100.0f);
    // prepare on its own already sets a growth value, before any setMu call.
    EXPECT_FLOAT_EQ (lfo.logisticMap.r, 3.9394622f);

    struct Case { float mu, semitones, growth; };
    // Each case pairs mu with a spread in semitones and a growth value: mu 0, 0.5 and 1 give 2, 3
    // and 4 semitones, so at mu 1 lowFactor is 2^(-4/12) ≈ 0.794 and highFactor is 2^(4/12) ≈
    // 1.260. The growth rises by about 0.09 for each half unit of mu.
    for (const Case& c : { Case { 0.0f, 2.0f, 3.8099381f }, Case { 0.5f, 3.0f, 3.8999201f }, Case { 1.0f, 4.0f, 3.9899021f } })
    {
        lfo.setMu (c.mu);
        EXPECT_FLOAT_EQ (lfo.lowFactor, (float) std::pow (2.0, -c.semitones / 12.0)) << c.mu;
        EXPECT_FLOAT_EQ (lfo.highFactor, (float) std::pow (2.0, c.semitones / 12.0)) << c.mu;
        EXPECT_FLOAT_EQ (lfo.logisticMap.r, c.growth) << c.mu;
    }

    // Far below the range the growth is left alone.
    lfo.setMu (-2.0f);
    // The expected value is the one the mu 1 case left behind.
    EXPECT_FLOAT_EQ (lfo.logisticMap.r, 3.9899021f);

    // The rate takes the factors of the previous setMu.
    lfo.setMu (1.0f);
    lfo.setRate (2.0f);
    // setRate scales both factors by the rate: at rate 2 and mu 1 the base is about 1.587 and the
    // spread about 0.933.
    EXPECT_FLOAT_EQ (lfo.randomWalk.rateBase, 2.0f * lfo.lowFactor);
    EXPECT_FLOAT_EQ (lfo.randomWalk.rateSpread, 2.0f * lfo.highFactor - 2.0f * lfo.lowFactor);
    // At 44100 Hz and rate 2 the hold period is 44100 / 2 = 22050 samples.
    EXPECT_EQ (lfo.logisticMap.period, 22050);
}

TEST (ChaosLfo, OutputStaysBoundedAndUsesItsRange)
{
    struct Case { float mix, rate, mu; };
    for (const Case& c : { Case { 0.0f, 20.0f, 1.0f }, Case { 0.0f, 0.01f, 0.0f }, Case { 0.5f, 5.0f, 0.5f },
                           Case { 1.0f, 20.0f, 1.0f }, Case { 1.0f, 200.0f, 0.0f } })
    {
        const auto out = run (c.mix, c.rate, c.mu, 96000, 7);
        float lo = 1.0f, hi = -1.0f;
        for (float v : out)
        {
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << c.mix << " " << c.rate;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        // Only the faster rates must span more than 0.8 within two seconds; the 0.01 Hz case is
        // checked for bounds only.
        if (c.rate >= 5.0f)
        {
            EXPECT_GT (hi - lo, 0.8f) << c.mix << " " << c.rate; // it does wander across its range
        }
    }
}

TEST (ChaosLfo, EqualPowerMixOfTheWalkAndTheMap)
{
    const int n = 48000;
    const auto walk = run (0.0f, 4.0f, 0.3f, n, 99); // 1.1 x walk, clamped
    const auto map = run (1.0f, 4.0f, 0.3f, n, 99);  // 2x - 1
    const auto half = run (0.5f, 4.0f, 0.3f, n, 99);
    // g is sin(pi/4) ≈ 0.7071, the weight each source gets at mix 0.5; the squares of the two
    // weights sum to 1.
    const float g = (float) std::sin (0.7853981633974483);

    int compared = 0;
    for (int i = 0; i < n; ++i)
    {
        // Where the walk-only run sits at the clamp, its value no longer gives the unclamped walk,
        // so those samples cannot predict the blend and are skipped.
        if (std::abs (walk[(size_t) i]) < 1.0f)
        {
            EXPECT_NEAR (half[(size_t) i], std::clamp (g * walk[(size_t) i] + g * map[(size_t) i], -1.0f, 1.0f), 1e-6f) << i;
            ++compared;
        }
    }
    // At least half the samples must have been compared, so the check cannot pass with almost
    // nothing tested.
    EXPECT_GT (compared, n / 2);

    // The map holds each value for N + 1 samples, N = round (48000 / 4).
    const int held = 12001;
    for (int i = 1; i < n; ++i)
    {
        // The value changes exactly at 12001, 24002 and 36003 and nowhere else within the second.
        if (i % held == 0)
        {
            EXPECT_NE (map[(size_t) i], map[(size_t) i - 1]) << i;
        }
        else
        {
            ASSERT_EQ (map[(size_t) i], map[(size_t) i - 1]) << i;
        }
    }
}

// The owner moves the mix between blocks: the next sample already has the new weights.
TEST (ChaosLfo, MixChangeTakesEffectAtTheNextSample)
{
    const auto map = run (1.0f, 4.0f, 0.3f, 2000, 5);
    const auto walk = run (0.0f, 4.0f, 0.3f, 2000, 5);

    ChaosLfo lfo;
    lfo.randomWalk.random.seed (5);
    lfo.prepare (48000.0f);
    lfo.setMu (0.3f);
    lfo.setRate (4.0f);
    for (int i = 0; i < 2000; ++i)
    {
        // Four 500-sample stretches alternate between mix 0 and 1. Because every run shares seed
        // 5, each sample must equal the pure walk run or the pure map run at the same index.
        lfo.mix = (i / 500) % 2 == 0 ? 0.0f : 1.0f; // walk, map, walk, map
        ASSERT_EQ (lfo.getNextSample(), lfo.mix == 0.0f ? walk[(size_t) i] : map[(size_t) i]) << i;
    }
}
