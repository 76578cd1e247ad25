#include "engine/NoiseGenerator.h"
#include "engine/ParamDefinition.h"
#include "tests/unit/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    NoiseGenerator seededGenerator (double fs, int32_t colour)
    {
        NoiseGenerator n;
        n.prepare (fs);
        n.random.setSeed (20240611);
        n.wobbleNoise.seed (77u);
        n.colour = colour;
        return n;
    }

    // The voice's noise frequency: an octave above the note, moved by "Shift".
    float noiseFrequency (float pitch, float shift)
    {
        return 2.0f * (float) std::pow ((float) semitoneRatio, shift) * pitch;
    }
}

TEST (NoiseGenerator, ColoursHaveTheirSpectralSlopes)
{
    // Measured on the raw colour and on the aspiration source with its high-pass at the
    // 20 Hz floor: blue rises, white is flat, pink falls about 3 dB per octave.
    struct Case { int32_t colour; double lo, hi; double minSlope, maxSlope; };
    const Case cases[] = {
        { NoiseGenerator::blue, 1000, 16000, 3.5, 6.0 },
        { NoiseGenerator::white, 100, 12800, -0.5, 0.5 },
        { NoiseGenerator::pink, 25, 400, -4.5, -2.5 },
    };
    const double fs = 44100;
    for (const auto& c : cases)
    {
        auto n = seededGenerator (fs, c.colour);
        std::vector<float> raw, aspiration;
        double mean = 0.0;
        for (int i = 0; i < 8 * 44100; ++i)
        {
            raw.push_back (n.nextNoiseValue());
            mean += raw.back();
        }
        mean /= (double) raw.size();
        for (auto& v : raw)
            v -= (float) mean;
        for (int i = 0; i < 8 * 44100; ++i)
            aspiration.push_back (n.getNextSample (20.0f).aspiration);

        for (const auto* signal : { &raw, &aspiration })
        {
            const double slope = measure::slopePerOctave (measure::powerSpectrum (*signal, 14), fs, c.lo, c.hi);
            EXPECT_GT (slope, c.minSlope) << "colour " << c.colour << (signal == &raw ? " raw" : " aspiration");
            EXPECT_LT (slope, c.maxSlope) << "colour " << c.colour << (signal == &raw ? " raw" : " aspiration");
        }
    }

    // Blue is centred and never leaves -1..1; white and pink keep an offset.
    auto blue = seededGenerator (fs, NoiseGenerator::blue);
    auto pink = seededGenerator (fs, NoiseGenerator::pink);
    double blueSum = 0.0, pinkSum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float b = blue.nextNoiseValue();
        ASSERT_LE (std::abs (b), 1.0f);
        blueSum += b;
        pinkSum += pink.nextNoiseValue();
    }
    EXPECT_NEAR (blueSum / 100000.0, 1.38 * 0.15 * 0.5, 0.01);
    EXPECT_GT (pinkSum / 100000.0, 1.0);
}

TEST (NoiseGenerator, ShiftMovesTheCombDelayWithThePitch)
{
    // The comb echoes the breath a quarter pitch period later at "Shift" 0; each
    // octave of "Shift" halves the delay. Measured as the autocorrelation peak of the
    // breath signal: at the delay, with the height of a 0.6 feed-forward echo.
    const double fs = 48000;
    struct Case { float pitch; float shift; double delay; };
    const Case cases[] = {
        { 250.0f, 0.0f, 48.0 }, { 250.0f, 12.0f, 24.0 }, { 250.0f, -12.0f, 96.0 },
        { 250.0f, 7.0f, 48.0 / std::pow (semitoneRatio, 7.0) }, { 110.0f, 0.0f, fs / (4.0 * 110.0) },
    };
    for (const auto& c : cases)
    {
        for (int32_t colour : { NoiseGenerator::blue, NoiseGenerator::white })
        {
            auto n = seededGenerator (fs, colour);
            const float fn = noiseFrequency (c.pitch, c.shift);
            std::vector<float> breath;
            for (int i = 0; i < (int) fs * 2; ++i)
                breath.push_back (n.getNextSample (fn).breath);
            EXPECT_NEAR (n.combDelay, c.delay, 1e-3 * c.delay);

            double peak = 0.0;
            const double lag = measure::autocorrelationPeak (breath, 3, 400, &peak);
            EXPECT_NEAR (lag, c.delay, 0.1) << c.pitch << " shift " << c.shift;
            EXPECT_NEAR (peak, 0.6 / (1.0 + 0.36), 0.06) << c.pitch << " shift " << c.shift;
        }
    }

    // Limits: at least 4 samples for high frequencies, at most 2047 for very low ones.
    auto n = seededGenerator (fs, NoiseGenerator::white);
    n.getNextSample (20000.0f);
    EXPECT_EQ (n.combDelay, 4.0f);
    n.getNextSample (5.0f);
    EXPECT_EQ (n.combDelay, 2047.0f);
}

TEST (NoiseGenerator, HighPassesTrackTheNoiseFrequency)
{
    // White noise: breath energy below the tracking cut-off is small relative to the
    // energy above it, and the two-integrator cut-off never drops below 820 Hz.
    const double fs = 48000;
    struct Case { float fn; double cutoff; };
    for (const auto& c : { Case { 2000.0f, 2000.0 }, Case { 4000.0f, 4000.0 }, Case { 300.0f, 820.0 } })
    {
        auto n = seededGenerator (fs, NoiseGenerator::white);
        n.combGain = 0.0f;   // the comb's ripple would blur the band levels
        std::vector<float> breath, aspiration;
        for (int i = 0; i < (int) fs * 4; ++i)
        {
            const auto out = n.getNextSample (c.fn);
            breath.push_back (out.breath);
            aspiration.push_back (out.aspiration);
        }
        const auto sb = measure::powerSpectrum (breath, 13);
        const double below = measure::bandDensity (sb, fs, c.cutoff / 8.0, c.cutoff / 4.0);
        const double above = measure::bandDensity (sb, fs, c.cutoff * 2.0, c.cutoff * 4.0);
        // Two octaves and more below a 12 dB/octave cut-off.
        EXPECT_LT (measure::toDb (below / above), -20.0) << c.fn;

        const auto sa = measure::powerSpectrum (aspiration, 13);
        const double aBelow = measure::bandDensity (sa, fs, c.fn / 8.0, c.fn / 4.0);
        const double aAbove = measure::bandDensity (sa, fs, c.fn * 2.0, c.fn * 4.0);
        EXPECT_LT (measure::toDb (aBelow / aAbove), -20.0) << c.fn;
    }
}

TEST (NoiseGenerator, OutputFiniteAndBoundedEverywhere)
{
    for (double fs : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (int32_t colour : { NoiseGenerator::blue, NoiseGenerator::white, NoiseGenerator::pink })
            for (float fn : { 0.0f, 1.0f, 19.0f, 20.0f, 300.0f, 5000.0f, (float) fs / 8.0f, (float) fs / 2.0f, 1.0e6f, INFINITY, NAN })
            {
                auto n = seededGenerator (fs, colour);
                double sum = 0.0;
                for (int i = 0; i < 20000; ++i)
                {
                    const auto out = n.getNextSample (fn);
                    ASSERT_TRUE (std::isfinite (out.breath) && std::isfinite (out.aspiration)) << fs << " " << fn;
                    ASSERT_LT (std::abs (out.breath), 5.0f) << fs << " " << colour << " " << fn;
                    ASSERT_LE (std::abs (out.aspiration), 1.0f);
                    sum += out.breath;
                }
                // The offset of white and pink is removed.
                EXPECT_LT (std::abs (sum / 20000.0), 0.02) << fs << " " << colour << " " << fn;
            }
}

TEST (NoiseGenerator, WobbleClockStillRunsAfterTwentyMinutes)
{
    // 20 minutes at 44.1 kHz advance the wobble clock (half a unit per second) to 600.
    auto n = seededGenerator (44100, NoiseGenerator::white);
    EXPECT_DOUBLE_EQ (n.wobbleStep, 0.5 / 44100.0);
    n.wobbleTime = 600.0;
    for (int i = 0; i < 44100; ++i)
        n.getNextSample (500.0f);
    EXPECT_NEAR (n.wobbleTime, 600.5, 1e-7);

    // The comb write position wraps through the whole line.
    EXPECT_EQ (n.combWritePosition, 44100 % NoiseGenerator::combLength);
}

// A run of samples draws the same noise as single samples (the block's own copy of the
// random generator's steps must stay in step with juce::Random) and filters it alike: every
// colour, runs of every length, a frequency that moves, jumps and turns NaN.
TEST (NoiseGenerator, RunsGiveWhatSingleSamplesGive)
{
    for (const int32_t colour : { NoiseGenerator::blue, NoiseGenerator::white, NoiseGenerator::pink })
    {
        auto single = seededGenerator (48000.0, colour);
        auto run = single;
        auto raw = single;
        juce::Random reference (20240611);

        float frequencies[NoiseGenerator::maxBlock], breath[NoiseGenerator::maxBlock], aspiration[NoiseGenerator::maxBlock];
        float values[NoiseGenerator::maxBlock];
        int produced = 0;
        for (int block = 0; block < 300; ++block)
        {
            const int n = 1 + (block * 7) % NoiseGenerator::maxBlock;
            for (int i = 0; i < n; ++i, ++produced)
                frequencies[i] = produced % 1000 == 999 ? std::nanf ("")
                               : block < 100             ? 440.0f
                                                         : 200.0f + (float) (produced % 5000);
            const bool aspirationWanted = block % 3 != 0;
            run.processBlock (frequencies, n, aspirationWanted, breath, aspiration);

            for (int i = 0; i < n; ++i)
            {
                const auto s = single.getNextSample (frequencies[i], aspirationWanted);
                ASSERT_EQ (s.breath, breath[i]) << "colour " << colour << " sample " << produced;
                ASSERT_EQ (s.aspiration, aspiration[i]) << "colour " << colour << " sample " << produced;
            }

            raw.nextNoiseValues (values, n);
            for (int i = 0; i < n; ++i)
            {
                const float w = reference.nextFloat();
                if (colour == NoiseGenerator::white)
                {
                    ASSERT_EQ (values[i], w) << "the uniform draws of juce::Random";
                }
            }
        }
        EXPECT_EQ (run.combWritePosition, single.combWritePosition);
        EXPECT_EQ (run.random.getSeed(), reference.getSeed());
        EXPECT_EQ (raw.random.getSeed(), reference.getSeed());
    }
}
