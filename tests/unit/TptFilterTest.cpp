/*
 * Checks TptFilter's defaults and state handling. With resonance 1 its measured sine gain must
 * match an analogue second-order high-pass at Q 1 evaluated at bilinear-warped frequencies. Its
 * type must be high-pass, and its cutoff ceiling must be 10 Hz below Nyquist. prepare must zero
 * its state so a fresh step settles to zero.
 */
#include "engine/TptFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Gain of the analogue second-order high-pass (Q = 1) at the bilinear-warped frequency.
    double expectedGainDb (double fs, double cutoff, double freq)
    {
        // tan(pi f / fs) warps each frequency as the bilinear transform does, so r is 1 exactly at
        // the cutoff.
        const double r = std::tan (3.141592653589793 * freq / fs) / std::tan (3.141592653589793 * cutoff / fs);
        // |H| = r^2 / sqrt((1 - r^2)^2 + r^2). At r = 1 this gives 0 dB, and at r = 0.1 it gives
        // about 0.01, or -40 dB.
        return 20.0 * std::log10 (r * r / std::sqrt ((1.0 - r * r) * (1.0 - r * r) + r * r));
    }

    // Steady-state gain for a sine of freq Hz.
    double sineGain (TptFilter& f, double fs, double freq)
    {
        // One second of sine is run, but only the second half is measured, so the start-up
        // transient is excluded.
        const int n = (int) fs;
        double inPower = 0.0, outPower = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) std::sin (2.0 * 3.141592653589793 * freq * i / fs);
            const float y = f.processSample (x);
            if (i >= n / 2)
            {
                inPower += (double) x * x;
                outPower += (double) y * y;
            }
        }
        return std::sqrt (outPower / inPower);
    }
}

TEST (TptFilter, SecondOrderHighPassAtItsCutoff)
{
    // Unity at the cut-off (resonance 1), 40 dB down a decade below, flat above.
    struct Case { double fs; float cutoff; double freq; double gainDb; };
    const Case cases[] = {
        { 44100, 1000, 1000, 0.0 }, { 44100, 1000, 100, -40.0 }, { 44100, 1000, 8000, 0.0 },
        { 96000, 20, 2.0, -40.0 }, { 48000, 5000, 500, -40.0 }, { 48000, 5000, 15000, 0.0 },
    };
    for (const auto& c : cases)
    {
        TptFilter f;
        f.cutoff = c.cutoff;
        f.resonance = 1.0f;
        f.prepare (c.fs);
        EXPECT_EQ (f.type, TptFilter::highPass);
        // At 44100 Hz the ceiling is 22050 - 10 = 22040.
        EXPECT_FLOAT_EQ (f.cutoffCeiling, (float) c.fs / 2.0f - 10.0f);
        const double measured = 20.0 * std::log10 (sineGain (f, c.fs, c.freq));
        EXPECT_NEAR (measured, expectedGainDb (c.fs, c.cutoff, c.freq), 0.1) << c.fs << " " << c.freq;
        EXPECT_NEAR (measured, c.gainDb, 1.5) << c.fs << " " << c.freq;
    }
}

TEST (TptFilter, PrepareClearsTheState)
{
    TptFilter f;
    f.prepare (44100);
    for (int i = 0; i < 100; ++i)
        f.processSample (1.0f);
    // A DC input must have charged the state before prepare is shown to clear it.
    EXPECT_NE (f.s1[0], 0.0f);
    f.prepare (48000);
    EXPECT_EQ (f.s1.size(), 1u);
    EXPECT_EQ (f.s1[0], 0.0f);
    EXPECT_EQ (f.s2[0], 0.0f);
    // A step settles to zero through a high-pass.
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = f.processSample (1.0f);
    // A high-pass has zero gain at DC, so after one second of steady input the output must have
    // decayed to almost nothing.
    EXPECT_NEAR (y, 0.0f, 1e-4f);
}
