/*
 * Checks the LFO's table shapes, fixed-point phase, restart and skip, and the two generators
 * beside it: the bounded random walk and the held logistic map. Most tests drive an LFO sample by
 * sample through getNextSample. They then read back its phase, increment or table and compare with
 * numbers derived from the 32-bit phase, whose top 8 bits pick an entry of a table that runs to
 * entry 256. The random-shape tests also read the walk's public fields (rising, bounds, step)
 * while it runs.
 */
#include "engine/LFO.h"
#include "engine/LogisticMap.h"
#include "engine/RandomWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
    using Shape = LFO::Waveform;

    // Frequency from the rising zero crossings (interpolated) of `seconds` of output.
    double measureFrequency (LFO& lfo, float fs, double seconds, float& lowest, float& highest)
    {
        // n samples cover the requested time; the first sample seeds previous, so the loop starts
        // at index 1.
        const int n = (int) (seconds * fs);
        // Extremes start far outside -1..1 so the first sample replaces both.
        lowest = 1.0e9f;
        highest = -1.0e9f;
        float previous = lfo.getNextSample();
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (int i = 1; i < n; ++i)
        {
            const float v = lfo.getNextSample();
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
            if (previous < 0.0f && v >= 0.0f)
            {
                // Linear interpolation of where the output crosses zero between samples i-1 and i:
                // previous -0.2 and v 0.6 give a fraction of 0.25, so t = (i - 0.75) / fs.
                const double t = (i - 1 + (double) -previous / ((double) v - previous)) / fs;
                // Only the first and last crossings are kept; the number of whole cycles between
                // them is crossings - 1.
                if (crossings++ == 0)
                    first = t;
                last = t;
            }
            previous = v;
        }
        // Fewer than two crossings hold no full cycle and are reported as 0 Hz.
        return crossings > 1 ? (crossings - 1) / (last - first) : 0.0;
    }

    // Maps a 0..1 rate knob to 0.1..10 Hz on a log scale: 0 gives 0.1, 0.5 gives 0.1 · 10 = 1, and
    // 0.2 gives 0.1 · 100^0.2 ≈ 0.2512, the expected hz of the cases.
    float lforateToHz (float v) { return 0.1f * std::pow (100.0f, v); }
}

TEST (LFO, TableShapesRunAtTheirRateOverTheFullRange)
{
    struct Case { Shape shape; float lforate, fs, hz; };
    for (const auto c : { Case { Shape::sine, 0.5f, 48000.0f, 1.0f },
                          Case { Shape::sine, 1.0f, 44100.0f, 10.0f },
                          Case { Shape::triangle, 0.2f, 44100.0f, 0.25118864f },
                          Case { Shape::triangle, 0.0f, 96000.0f, 0.1f },
                          Case { Shape::square, 0.8f, 96000.0f, 3.9810717f },
                          Case { Shape::square, 0.35f, 192000.0f, 0.50118723f } })
    {
        SCOPED_TRACE (testing::Message() << "shape " << (int) c.shape << " rate " << c.lforate << " at " << c.fs);
        // Built at 44100 and then prepared at the case's rate; setRate comes after prepare so the
        // increment uses the new sample rate.
        LFO lfo (44100.0f);
        lfo.prepare (c.fs);
        lfo.setWaveform (c.shape);
        lfo.setRate (lforateToHz (c.lforate));

        float lowest = 0.0f, highest = 0.0f;
        // 6 / hz + 0.5 seconds gives about six rising crossings plus a margin; at 0.1 Hz that is
        // 60.5 seconds of samples.
        const double measured = measureFrequency (lfo, c.fs, 6.0 / c.hz + 0.5, lowest, highest);
        // The 8.24 increment is cut toward zero: slow rates at high sample rates run a little slow.
        EXPECT_NEAR (measured, c.hz, c.hz * 5.0e-4);
        // Peaks come within 1e-4 of ±1 and never pass them, so interpolation between entries stays
        // inside the table's range.
        EXPECT_NEAR (highest, 1.0f, 1.0e-4f);
        EXPECT_NEAR (lowest, -1.0f, 1.0e-4f);
        EXPECT_LE (highest, 1.0f);
        EXPECT_GE (lowest, -1.0f);
    }
}

TEST (LFO, PhaseIncrementIsTheRateInEightPointTwentyFourFixedPoint)
{
    LFO lfo (44100.0f);
    // The increment is hz · 2^32 / fs cut toward zero: 2^32 / 44100 ≈ 97391.6 gives 97391, and 0.1
    // Hz gives 9739.
    EXPECT_EQ (lfo.getPhaseIncrement(), 97391); // 1 Hz after construction
    lfo.setRate (0.1f);
    EXPECT_EQ (lfo.getPhaseIncrement(), 9739);
    lfo.setRate (-1.0f);
    // A negative rate gives a negative increment, so the phase runs backward.
    EXPECT_EQ (lfo.getPhaseIncrement(), -97391);

    // A sample rate that is not a rate is taken as 44100; the increment waits for setRate.
    lfo.prepare (0.0f);
    EXPECT_FLOAT_EQ (lfo.getSampleRate(), 44100.0f);
    // prepare alone keeps the old increment; only the following setRate uses 88200, giving 0.1 ·
    // 2^32 / 88200 ≈ 4869.6, cut to 4869.
    lfo.prepare (88200.0f);
    EXPECT_EQ (lfo.getPhaseIncrement(), -97391);
    lfo.setRate (0.1f);
    EXPECT_EQ (lfo.getPhaseIncrement(), 4869);
}

TEST (LFO, RestartStartsHalfwayThroughTheCycle)
{
    struct Case { Shape shape; float first; };
    for (const auto c : { Case { Shape::sine, 0.0f }, Case { Shape::triangle, 0.0f }, Case { Shape::square, -1.0f } })
    {
        LFO lfo (48000.0f);
        lfo.setWaveform (c.shape);
        lfo.setRate (2.0f);
        for (int i = 0; i < 1234; ++i)
            lfo.getNextSample();
        // restart puts the phase at 0x80000000, half of 2^32, wherever 1234 samples left it.
        lfo.restart();
        EXPECT_EQ (lfo.getPhase(), 0x80000000u);
        // The first sample is read at the restarted phase, entry 128: sine and triangle are 0
        // there and falling, and the square has already switched to -1.
        const float first = lfo.getNextSample();
        const float second = lfo.getNextSample();
        EXPECT_NEAR (first, c.first, 1.0e-6f) << (int) c.shape;
        if (c.shape == Shape::square)
            EXPECT_FLOAT_EQ (second, -1.0f);
        else
            EXPECT_LT (second, first) << (int) c.shape; // falling
    }
}

TEST (LFO, LastTableSegmentInterpolatesTowardTheStartOfTheCycle)
{
    // Index 255, halfway to entry 256 (= entry 0).
    LFO square (48000.0f);
    square.setWaveform (Shape::square);
    // 0xff800000 is entry 255 with a fraction of 0x800000 / 2^24 = 0.5; the square's entry 255 is
    // -1 and entry 256 is 1, so halfway between gives 0.
    square.setPhase (0xff800000u);
    EXPECT_FLOAT_EQ (square.getNextSample(), 0.0f);

    LFO sine (48000.0f);
    sine.setPhase (0xff800000u);
    const float expected = 0.5f * std::sin (6.2831853f * 255.0f / 256.0f) + 0.5f * std::sin (6.2831853f);
    EXPECT_NEAR (sine.getNextSample(), expected, 1.0e-6f);

    // The phase wraps round to a small value.
    sine.setRate (1.0f);
    // Adding the increment to 0xffffffff wraps modulo 2^32 to increment - 1.
    sine.setPhase (0xffffffffu);
    sine.getNextSample();
    EXPECT_EQ (sine.getPhase(), (uint32_t) sine.getPhaseIncrement() - 1u);
}

TEST (LFO, ChangingTheShapeRewritesTheTableOnlyForAnotherTableShape)
{
    LFO lfo (48000.0f);
    lfo.setWaveform (Shape::triangle);
    // A copy, so the comparisons below show whether the table itself was rewritten.
    const auto triangle = lfo.getTable();
    // The triangle peaks at a quarter cycle (64) and bottoms at three quarters (192).
    EXPECT_FLOAT_EQ (triangle[64], 1.0f);
    EXPECT_FLOAT_EQ (triangle[192], -1.0f);
    EXPECT_FLOAT_EQ (triangle[256], 0.0f);

    // random is not a table shape, so the triangle table stays, and switching back finds the same
    // contents.
    lfo.setWaveform (Shape::random);
    EXPECT_EQ (lfo.getTable(), triangle);
    lfo.setWaveform (Shape::triangle);
    EXPECT_EQ (lfo.getTable(), triangle);

    lfo.setWaveform (Shape::square);
    // The square holds 1 through entry 127 and -1 from entry 128, and entry 256 repeats entry 0.
    EXPECT_FLOAT_EQ (lfo.getTable()[127], 1.0f);
    EXPECT_FLOAT_EQ (lfo.getTable()[128], -1.0f);
    EXPECT_FLOAT_EQ (lfo.getTable()[256], 1.0f);
    EXPECT_EQ (lfo.getWaveform(), Shape::square);
}

TEST (LFO, RandomShapeStaysWithinRangeAndTurnsAtAboutItsRate)
{
    const float fs = 48000.0f;
    bool clamped = false;
    for (const float hz : { 1.0f, 8.0f })
    {
        SCOPED_TRACE (hz);
        LFO lfo (fs);
        lfo.prepare (fs);
        lfo.setWaveform (Shape::random);
        lfo.setRate (hz);

        const int seconds = 60;
        float lowest = 1.0f, highest = -1.0f;
        int rises = 0;
        // A rise is counted each time the walk's rising flag changes from false to true.
        bool wasRising = lfo.randomWalk.rising;
        for (int i = 0; i < seconds * (int) fs; ++i)
        {
            const float v = lfo.getNextSample();
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
            rises += lfo.randomWalk.rising && ! wasRising ? 1 : 0;
            wasRising = lfo.randomWalk.rising;
        }

        EXPECT_GE (lowest, -1.0f);
        EXPECT_LE (highest, 1.0f);
        EXPECT_LT (lowest, -0.5f);
        EXPECT_GT (highest, 0.5f);
        // Hitting ±1 exactly need only happen at one of the two rates.
        clamped = clamped || lowest == -1.0f || highest == 1.0f;

        // Speeds of r to 4 r units per second between bounds within +-1: about one rise per cycle.
        EXPECT_GT (rises, 0.6 * hz * seconds);
        EXPECT_LT (rises, 1.6 * hz * seconds);
    }
    // Bounds near 1 times 1.2 exceed the range; the output is clamped there.
    EXPECT_TRUE (clamped);
}

TEST (RandomWalk, DrawsFromItsOwnGeneratorNotTheCLibrary)
{
    // Seeding and drawing once records the C library's next value; after reseeding, that value
    // must still come next if the LFOs never call rand.
    std::srand (1234);
    const int expected = std::rand();

    std::srand (1234);
    LFO a (48000.0f), b (48000.0f);
    a.prepare (48000.0f);
    b.prepare (48000.0f);
    for (auto* lfo : { &a, &b })
    {
        lfo->setWaveform (Shape::random);
        lfo->setRate (5.0f);
    }

    int differing = 0;
    for (int i = 0; i < 48000; ++i)
        differing += a.getNextSample() != b.getNextSample() ? 1 : 0;

    EXPECT_EQ (std::rand(), expected);
    // Two walks built side by side do not move in lockstep.
    EXPECT_GT (differing, 40000);
}

TEST (RandomWalk, WalksSharingAGeneratorDrawFromOneStreamInTurn)
{
    // Two generators with the same seed: reference replays the stream that shared hands out.
    RandomGenerator shared (77), reference (77);
    RandomWalk a, b;
    const RandomGenerator ownBefore = a.random;
    // Both walks draw from shared, while each walk's own random member stays unused.
    a.useGenerator (&shared);
    b.useGenerator (&shared);

    // Each first step draws u1..u4; the bounds come from u3 and u4.
    a.getNextSample();
    b.getNextSample();
    float u[8];
    for (auto& value : u)
        value = reference.nextUnit();
    // a took draws 1..4 and b took 5..8, so the bounds use u[2], u[3] and u[6], u[7]; each bound
    // is 0.1 + 0.9 u, and the lower one is negated.
    EXPECT_FLOAT_EQ (a.upperBound, 0.1f + 0.9f * u[2]);
    EXPECT_FLOAT_EQ (a.lowerBound, -(0.1f + 0.9f * u[3]));
    EXPECT_FLOAT_EQ (b.upperBound, 0.1f + 0.9f * u[6]);
    EXPECT_FLOAT_EQ (b.lowerBound, -(0.1f + 0.9f * u[7]));
    // After both walks, shared stands where reference does after its eight draws.
    EXPECT_EQ (shared.nextInt31(), reference.nextInt31());

    // The walk's own generator was left alone.
    RandomGenerator ownNow = a.random, expected = ownBefore;
    EXPECT_EQ (ownNow.nextInt31(), expected.nextInt31());
}

TEST (RandomWalk, TurnsBetweenBoundsItDrawsAtEachRise)
{
    RandomWalk walk;
    // At 1000 samples per second with base 2 and spread 3, each step is 2 (2 + 3u) / 1000, from
    // 0.004 to 0.01.
    walk.setSampleRate (1000.0f);
    walk.rateBase = 2.0f;
    walk.rateSpread = 3.0f;

    int rises = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const bool wasFalling = ! walk.rising;
        walk.getNextSample();
        // Bounds in 0.1..1 above and -1..-0.1 below, position never far outside them.
        ASSERT_GE (walk.upperBound, 0.1f);
        ASSERT_LE (walk.upperBound, 1.0f);
        ASSERT_LE (walk.lowerBound, -0.1f);
        ASSERT_GE (walk.lowerBound, -1.0f);
        ASSERT_LE (walk.position, walk.upperBound + walk.upStep);
        // The lowest bound is -1 and the largest step is 0.01, so one step past it reaches -1.01.
        ASSERT_GE (walk.position, -1.0f - 2.0f * 5.0f / 1000.0f);
        // Steps are 2 (base + spread u) / rate, u in 0..1.
        ASSERT_GE (walk.upStep, 2.0f * 2.0f / 1000.0f);
        ASSERT_LE (walk.upStep, 2.0f * 5.0f / 1000.0f);
        if (wasFalling && walk.rising)
            ++rises;
    }
    // 200 seconds of walking must turn upward more than 50 times.
    EXPECT_GT (rises, 50);
}

TEST (LogisticMap, StaysInItsRangeAndHoldsEachValueForItsPeriod)
{
    for (const float r : { 3.8099f, 3.9394622f, 3.9898f })
    {
        LogisticMap map;
        map.r = r;
        map.sampleRate = 48000.0f;
        // 48000 / 1000 gives 48 samples per held value.
        map.setRate (1000.0f);
        EXPECT_EQ (map.period, 48);

        float previous = map.getNextSample();
        int sinceChange = 0, changes = 0;
        for (int i = 0; i < 49 * 20000; ++i)
        {
            const float x = map.getNextSample();
            ASSERT_GT (x, 0.0f) << r;
            ASSERT_LT (x, 1.0f) << r;
            ++sinceChange;
            if (x != previous)
            {
                // A value is held for period + 1 = 49 samples, so each change comes 49 samples
                // after the one before.
                ASSERT_EQ (sinceChange, 49) << r;
                sinceChange = 0;
                ++changes;
            }
            previous = x;
        }
        // 49 · 20000 samples hold 20000 values; more than 19000 changes means few new values
        // repeat the old one.
        EXPECT_GT (changes, 19000) << r;
    }
}

TEST (LogisticMap, RateEdges)
{
    LogisticMap map;
    map.sampleRate = 48000.0f;
    map.setRate (0.0f);
    // A zero rate is raised to 0.01 Hz, giving 48000 / 0.01 = 4,800,000 samples per value.
    EXPECT_FLOAT_EQ (map.rate, 0.01f);
    EXPECT_EQ (map.period, 4800000);

    // Period 0: a new value every sample.
    map.r = 3.9f;
    map.setRate (1.0e6f);
    // 48000 / 1e6 is less than one sample, and the period is 0.
    EXPECT_EQ (map.period, 0);
    const float a = map.getNextSample(), b = map.getNextSample(), c = map.getNextSample();
    EXPECT_FLOAT_EQ (a, 0.975f);
    EXPECT_NE (a, b);
    EXPECT_NE (b, c);
}

// A voice whose LFO reaches nothing moves it on a run at a time: skip (n) must leave it
// where n samples would and return the n-th, for the table shapes across the phase's wrap
// and for the random shape.
TEST (LFO, SkippingARunEqualsStepping)
{
    for (const auto shape : { Shape::sine, Shape::triangle, Shape::square, Shape::random })
    {
        LFO stepped (48000.0f), skipped (48000.0f);
        for (auto* lfo : { &stepped, &skipped })
        {
            lfo->prepare (48000.0f);
            lfo->setWaveform (shape);
            lfo->setRate (37.0f);
            // Both random walks get the same seed, so the random shape can be compared sample for
            // sample.
            lfo->randomWalk.random.seed (11);
        }

        for (const int n : { 1, 7, 128, 1000, 3 })
        {
            float last = 0.0f;
            for (int i = 0; i < n; ++i)
                last = stepped.getNextSample();
            // skip (n) must return what the n-th getNextSample returned and leave the phase where
            // stepping did.
            EXPECT_EQ (skipped.skip (n), last) << (int) shape << ", run of " << n;
            EXPECT_EQ (skipped.getPhase(), stepped.getPhase());
        }
        // One more sample from each shows that the rest of the state, the random walk included,
        // also agrees.
        EXPECT_EQ (skipped.getNextSample(), stepped.getNextSample());
    }
}
