#include "engine/GlottisOscillator.h"
#include "tests/unit/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    double noteFrequency (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    // A held source with fixed jitter tables and no pitch wander ("Vibrato" 0).
    GlottisOscillator heldSource (double fs, float f0, float tenseness)
    {
        GlottisOscillator g;
        g.targetFrequency = f0;
        g.targetTenseness = tenseness;
        g.prepare (fs);
        g.simplex.seed (1234u);
        g.wanderAmount = 0.0f;
        g.touched = true;
        return g;
    }

    std::vector<float> render (GlottisOscillator& g, int count, float aspiration = 0.0f)
    {
        std::vector<float> out ((size_t) count);
        for (auto& s : out)
            s = g.getNextSample (aspiration);
        return out;
    }

    std::vector<float> tail (const std::vector<float>& x, size_t skip)
    {
        return { x.begin() + (long) skip, x.end() };
    }

    // newFrequency of every cycle over count samples.
    std::vector<float> cycleFrequencies (GlottisOscillator& g, int count)
    {
        std::vector<float> f;
        for (int i = 0; i < count; ++i)
        {
            const float before = g.timeInWaveform;
            g.getNextSample (0.0f);
            if (g.timeInWaveform < before)
                f.push_back (g.newFrequency);
        }
        return f;
    }
}

TEST (GlottisOscillator, PeriodIsOneOverTheTargetFrequency)
{
    struct Case { double fs; float f0; float tenseness; };
    const Case cases[] = {
        { 44100, 98.0f, 0.5f }, { 48000, 140.0f, 0.2f }, { 96000, 261.63f, 0.8f },
        { 22050, 440.0f, 0.6f }, { 192000, 1000.0f, 0.5f }, { 44100, 2093.0f, 0.5f },
        { 88200, 55.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto g = heldSource (c.fs, c.f0, c.tenseness);
        const auto x = tail (render (g, (int) (c.fs * 0.6)), (size_t) (c.fs * 0.1));
        const double period = c.fs / c.f0;

        // Ten periods measured at once: the lag of the best match lies within 0.02 %.
        const double lag = measure::autocorrelationPeak (x, (int) (9.7 * period), (int) (10.3 * period));
        EXPECT_NEAR (lag / 10.0, period, period * 2e-4) << c.fs << " Hz, f0 " << c.f0;

        // The fundamental is there, an octave below is not.
        const double h1 = measure::toneAmplitude (x, c.fs, c.f0);
        EXPECT_GT (h1, 0.1) << c.f0;
        EXPECT_LT (measure::toneAmplitude (x, c.fs, 0.5 * c.f0), 0.01 * h1) << c.f0;
    }
}

TEST (GlottisOscillator, RdFollowsTightWithinItsLimits)
{
    struct Case { float tenseness; float rd; };
    const Case cases[] = {
        { -0.5f, 2.7f }, { 0.0f, 2.7f }, { 0.1f, 2.7f }, { 0.3f, 2.1f }, { 0.5f, 1.5f },
        { 0.6f, 1.2f }, { 0.8f, 0.6f }, { 0.9f, 0.5f }, { 1.0f, 0.5f }, { 1.7f, 0.5f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (GlottisOscillator::rdForTenseness (c.tenseness), c.rd, 1e-5f) << c.tenseness;

        // The LF set of that Rd: return-phase constant 1/Ra and the excitation instant
        // Te = (1 + Rk) / (2 Rg) of Fant's Rd regressions.
        GlottisOscillator g;
        g.setShape (200.0f, c.tenseness);
        const double ra = 0.048 * c.rd - 0.01, rk = 0.118 * c.rd + 0.224;
        const double rg = (rk / 4.0) * (0.5 + 1.2 * rk) / (0.11 * c.rd - ra * (0.5 + 1.2 * rk));
        EXPECT_NEAR (g.lfSet.epsilon, 1.0 / ra, 1e-3 / ra) << c.tenseness;
        EXPECT_NEAR (g.lfSet.te, (1.0 + rk) / (2.0 * rg), 1e-4) << c.tenseness;
        EXPECT_FLOAT_EQ (g.waveformLength, 1.0f / 200.0f);
    }

    GlottisOscillator g;
    g.setShape (140.0f, 0.6f);
    EXPECT_NEAR (g.lfSet.epsilon, 1.0f / 0.0476f, 0.01f);
}

TEST (GlottisOscillator, FlowShapeFollowsTight)
{
    // Measured on one 100 Hz cycle of 960 samples with the output low-pass open: the
    // main excitation is a minimum of -1 at Te, and the tenser the voice, the more
    // energy moves from the first harmonic into the second.
    const double fs = 96000;
    double previousH1H2 = 1e9;
    for (float tenseness : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
    {
        auto g = heldSource (fs, 100.0f, tenseness);
        g.outputCoefficient = 1.0f;
        std::vector<float> x, phase;
        for (int i = 0; i < 96000; ++i)
        {
            x.push_back (g.getNextSample (0.0f));
            phase.push_back (g.timeInWaveform / g.waveformLength);
        }

        // A late cycle: its minimum and where in the cycle it lies.
        const size_t start = 96000 - 3 * 960;
        size_t at = start;
        for (size_t i = start; i < start + 960; ++i)
            if (x[i] < x[at])
                at = i;
        EXPECT_NEAR (x[at], -1.0f, 0.01f) << tenseness;
        EXPECT_NEAR (phase[at], g.lfSet.te, 0.005f) << tenseness;

        const auto rendered = tail (x, 48000);
        const double h1 = measure::toneAmplitude (rendered, fs, 100.0);
        const double h2 = measure::toneAmplitude (rendered, fs, 200.0);
        const double h1h2 = 20.0 * std::log10 (h1 / h2);
        EXPECT_LT (h1h2, previousH1H2 - 2.0) << tenseness;
        previousH1H2 = h1h2;
    }
    // Lax voice: H1 well above H2; pressed voice: H2 at or above H1.
    EXPECT_LT (previousH1H2, 0.0);
}

TEST (GlottisOscillator, BlendsToAPureSineFromC3ToC7)
{
    struct Case { int note; double maxHarmonicDb; double minHarmonicDb; };
    const Case cases[] = {
        { 96, -90.0, -1000.0 },   // C7: pure sine
        { 100, -90.0, -1000.0 },
        { 84, -10.0, -30.0 },     // C6: half blended, harmonics clearly present
    };
    for (const auto& c : cases)
    {
        const auto f0 = (float) noteFrequency (c.note);
        auto g = heldSource (44100, f0, 0.5f);
        const auto x = tail (render (g, 44100), 4410);
        const double h1 = measure::toneAmplitude (x, 44100, f0);
        double strongest = 0.0;
        for (int k = 2; k <= 5; ++k)
            if (k * f0 < 22050.0f)
                strongest = std::max (strongest, measure::toneAmplitude (x, 44100, k * f0));
        const double db = 20.0 * std::log10 (strongest / h1 + 1e-30);
        EXPECT_LT (db, c.maxHarmonicDb) << c.note;
        EXPECT_GT (db, c.minHarmonicDb) << c.note;
    }

    // The blend itself: 0 up to 130.81 Hz, 1 from 2093 Hz, linear between.
    struct Blend { float f; float blend; };
    for (const auto& b : { Blend { 100.0f, 0.0f }, Blend { 130.81f, 0.0f }, Blend { 1111.905f, 0.5f },
                           Blend { 2093.0f, 1.0f }, Blend { 5000.0f, 1.0f } })
    {
        auto g = heldSource (44100, b.f, 0.5f);
        render (g, 2000);
        EXPECT_NEAR (g.sineBlend, b.blend, 1e-5f) << b.f;
    }
}

TEST (GlottisOscillator, DiplophoniaAlternatesTensenessAndAddsTheSubharmonic)
{
    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        auto g = heldSource (44100, 140.0f, 0.5f);
        g.diplophoniaAmount = amount;

        // Cycle by cycle: odd cycles +0.15 * amount, even ones -0.15 * amount, on top of
        // the slow tenseness wander.
        std::vector<float> tense;
        std::vector<int32_t> counter;
        for (int i = 0; i < 44100; ++i)
        {
            const float before = g.timeInWaveform;
            g.getNextSample (0.0f);
            if (g.timeInWaveform < before)
            {
                tense.push_back (g.newTenseness);
                counter.push_back (g.diplophoniaCounter);
            }
        }
        for (size_t k = 1; k < tense.size(); ++k)
        {
            const float expectedJump = (counter[k] & 1) != 0 ? 0.3f * amount : -0.3f * amount;
            ASSERT_NEAR (tense[k] - tense[k - 1], expectedJump, 0.01f) << amount << " cycle " << k;
        }
        EXPECT_EQ (counter.back(), amount > 0.0f ? (int32_t) tense.size() : 0);

        const auto x = tail (render (g, 44100), 0);
        const double sub = 20.0 * std::log10 (measure::toneAmplitude (x, 44100, 70.0) / measure::toneAmplitude (x, 44100, 140.0));
        EXPECT_LT (sub, amount == 0.0f ? -80.0 : 0.0) << amount;
        EXPECT_GT (sub, amount == 0.0f ? -1000.0 : amount < 1.0f ? -30.0 : -22.0) << amount;
    }
}

TEST (GlottisOscillator, VoicingFadesInOverEightCycles)
{
    auto g = heldSource (48000, 100.0f, 0.5f);
    EXPECT_EQ (g.intensity, 0.0f);

    // The first cycle is silent; each cycle start raises the level by 1/8.
    for (int i = 0; i < 479; ++i)
        ASSERT_EQ (g.getNextSample (0.0f), 0.0f) << i;
    std::vector<float> levels;
    for (int i = 0; i < 48000 / 10; ++i)
    {
        const float before = g.timeInWaveform;
        g.getNextSample (0.0f);
        if (g.timeInWaveform < before)
            levels.push_back (g.intensity);
    }
    ASSERT_GE (levels.size(), 9u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ (levels[k], 0.125f * (float) (k + 1));
    EXPECT_FLOAT_EQ (levels[8], 1.0f);

    // Released: the level drops by 0.05 per cycle.
    g.touched = false;
    EXPECT_EQ (cycleFrequencies (g, 480 * 4 - 240).size(), 4u);
    EXPECT_NEAR (g.intensity, 0.8f, 1e-5f);
}

TEST (GlottisOscillator, PitchSmoothingCoversNinetyFivePercentInOneSmoothingTime)
{
    // A step from 140 Hz to 280 Hz; the target takes effect at cycle starts only.
    for (float smoothing : { 0.25f, 0.5f, 2.0f })
    {
        auto g = heldSource (44100, 140.0f, 0.5f);
        g.pitchSmoothingTime = smoothing;
        g.targetFrequency = 280.0f;
        render (g, (int) (44100 * smoothing));
        const float remaining = (280.0f - g.smoothedFrequency) / 140.0f;
        EXPECT_NEAR (remaining, std::exp (-3.0f), 0.012f) << smoothing;
    }

    // 1 ms: the pitch jumps at the next cycle start.
    auto g = heldSource (44100, 140.0f, 0.5f);
    g.pitchSmoothingTime = 0.001f;
    g.targetFrequency = 300.0f;
    render (g, 44100 / 140 + 2);
    EXPECT_NEAR (g.smoothedFrequency, 300.0f, 1e-3f);
    EXPECT_NEAR (g.waveformLength, 1.0f / 300.0f, 1e-8f);
}

TEST (GlottisOscillator, AspirationEntersLowPassedWithACutoffThatOpensWithThePulse)
{
    // Two sources with the same tables: the difference of their outputs is the
    // aspiration path alone.
    auto dry = heldSource (48000, 100.0f, 0.5f);
    auto wet = dry;

    // A constant input reaches the output scaled by 0.97.
    render (dry, 48000);
    render (wet, 48000, 1.0f);
    EXPECT_NEAR (wet.getNextSample (1.0f) - dry.getNextSample (0.0f), 0.97f, 1e-3f);

    // Noise: its high frequencies pass while the glottis is open, not while it is closed.
    juce::Random random (42);
    double openEnergy = 0.0, closedEnergy = 0.0;
    int openCount = 0, closedCount = 0;
    float previous = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float a = random.nextFloat() * 2.0f - 1.0f;
        const float d = wet.getNextSample (a) - dry.getNextSample (0.0f);
        const float change = d - previous;   // first difference: the high frequencies
        previous = d;
        const float x = wet.timeInWaveform / wet.waveformLength;
        if (x > 0.1f && x < 0.6f)
        {
            openEnergy += (double) change * change;
            ++openCount;
        }
        else if (x > wet.lfSet.te + 0.02f)
        {
            closedEnergy += (double) change * change;
            ++closedCount;
        }
    }
    EXPECT_GT ((openEnergy / openCount) / (closedEnergy / closedCount), 4.0);
}

TEST (GlottisOscillator, FiniteAtEveryExtremeAndSampleRate)
{
    juce::Random random (7);
    for (double fs : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (float f0 : { 1.0f, 20.0f, 130.81f, 2093.0f, 12000.0f, 100000.0f })
            for (float tenseness : { -1.0f, 0.0f, 1.0f, 2.5f })
                for (float vibrato : { 0.0f, 1.0f })
                    for (float diplo : { 0.0f, 1.0f })
                        for (float smoothing : { 0.001f, 2.0f })
                        {
                            auto g = heldSource (fs, f0, tenseness);
                            g.vibratoAmount = vibrato;
                            g.wanderAmount = vibrato;
                            g.diplophoniaAmount = diplo;
                            g.pitchSmoothingTime = smoothing;
                            g.setOutputCutoff (vibrato > 0.0f ? 8000.0f : 600.0f);
                            for (int i = 0; i < 1500; ++i)
                            {
                                if (i == 700)
                                    g.targetFrequency = 150.0f;
                                g.vibratoFrequency = 4.0f + 4.0f * random.nextFloat();
                                const float s = g.getNextSample (4.0f * random.nextFloat() - 2.0f);
                                ASSERT_TRUE (std::isfinite (s));
                                ASSERT_LT (std::abs (s), 8.0f) << fs << " " << f0 << " " << tenseness;
                            }
                        }

    // Every tenseness gives a usable LF set.
    GlottisOscillator g;
    for (int i = 0; i <= 1000; ++i)
    {
        g.setShape (140.0f, (float) i / 1000.0f);
        for (float v : { g.lfSet.alpha, g.lfSet.e0, g.lfSet.epsilon, g.lfSet.shift, g.lfSet.delta, g.lfSet.te, g.lfSet.omega })
            ASSERT_TRUE (std::isfinite (v)) << i;
    }
}

TEST (GlottisOscillator, ClocksStillRunAfterTwentyMinutes)
{
    // The clock set to minute 20: one more second still advances it by one second.
    auto g = heldSource (44100, 200.0f, 0.5f);
    g.totalTime = 20.0 * 60.0;
    render (g, 44100);
    EXPECT_NEAR (g.totalTime, 1201.0, 1e-6);

    // Wander and vibrato move at minute 20 as they do in the first seconds: per-cycle
    // pitch deviations of the same size, and a vibrato whose rate sweeps from 6 to 8 Hz
    // completes the same number of swings.
    struct Measured { double wanderSpread; int vibratoSwings; };
    auto measureAt = [] (double startTime)
    {
        auto s = heldSource (44100, 200.0f, 0.5f);
        s.totalTime = startTime;
        s.wanderAmount = 1.0f;
        const auto wander = cycleFrequencies (s, 2 * 44100);
        double spread = 0.0;
        for (size_t k = 1; k < wander.size(); ++k)
            spread += std::abs (wander[k] - wander[k - 1]);

        s.wanderAmount = 0.0f;
        s.vibratoAmount = 1.0f;
        int swings = 0;
        float previous = 0.0f;
        for (int i = 0; i < 2 * 44100; ++i)
        {
            s.vibratoFrequency = 6.0f + 2.0f * (float) i / (2.0f * 44100.0f);
            const float before = s.timeInWaveform;
            s.getNextSample (0.0f);
            if (s.timeInWaveform < before)
            {
                const float deviation = s.newFrequency - s.smoothedFrequency;
                swings += (deviation > 0.0f) != (previous > 0.0f) ? 1 : 0;
                previous = deviation;
            }
        }
        return Measured { spread, swings };
    };

    const auto early = measureAt (1.0);
    const auto late = measureAt (20.0 * 60.0);
    EXPECT_GT (early.wanderSpread, 0.0);
    EXPECT_GT (late.wanderSpread, 0.3 * early.wanderSpread);
    EXPECT_LT (late.wanderSpread, 3.0 * early.wanderSpread);
    // 7 Hz on average for 2 s: 28 sign changes.
    EXPECT_NEAR (early.vibratoSwings, 28, 2);
    EXPECT_NEAR (late.vibratoSwings, 28, 2);
}

TEST (GlottisOscillator, OutputLowPassFollowsLpOnlyWhenTheRoundedValueChanges)
{
    GlottisOscillator g;
    g.prepare (48000);
    g.setOutputCutoff (8000.2f);
    const float at8000 = g.outputCoefficient;
    EXPECT_NEAR (at8000, 1.0f - std::exp (-2.0f * 3.14159265f * 8000.2f / 48000.0f), 1e-6f);
    EXPECT_EQ (g.lastCutoff, 8000);
    g.setOutputCutoff (8000.4f);
    EXPECT_EQ (g.outputCoefficient, at8000);
    g.setOutputCutoff (600.0f);
    EXPECT_NEAR (g.outputCoefficient, 1.0f - std::exp (-2.0f * 3.14159265f * 600.0f / 48000.0f), 1e-6f);

    // prepare puts the low-pass back at 4000 Hz for the new rate; the same "LP" value
    // applied afterwards takes effect again.
    g.prepare (96000);
    EXPECT_NEAR (g.outputCoefficient, 1.0f - std::exp (-2.0f * 3.14159265f * 4000.0f / 96000.0f), 1e-6f);
    g.setOutputCutoff (600.0f);
    EXPECT_NEAR (g.outputCoefficient, 1.0f - std::exp (-2.0f * 3.14159265f * 600.0f / 96000.0f), 1e-6f);
}

// The source computes a block of samples at once (the waveform of whole vectors, then the
// filters sample by sample): a block must give what single samples give, also across cycle
// starts, with aspiration and vibrato, and with the targets moving within the block.
TEST (GlottisOscillator, BlocksGiveWhatSingleSamplesGive)
{
    auto single = heldSource (48000.0, 220.0f, 0.6f);
    single.vibratoAmount = 0.5f;
    single.wanderAmount = 0.3f;
    auto blocked = single;

    float frequencies[GlottisOscillator::maxBlock], tensenesses[GlottisOscillator::maxBlock],
        vibratos[GlottisOscillator::maxBlock], aspiration[GlottisOscillator::maxBlock], out[GlottisOscillator::maxBlock];
    juce::Random random (7);
    double worst = 0.0;
    int produced = 0;

    for (int block = 0; block < 400; ++block)
    {
        const int n = 1 + block % GlottisOscillator::maxBlock;
        for (int i = 0; i < n; ++i, ++produced)
        {
            frequencies[i] = 220.0f * (1.0f + 0.3f * std::sin ((float) produced * 0.001f)) + (block > 200 ? 900.0f : 0.0f);
            tensenesses[i] = 0.5f + 0.4f * std::sin ((float) produced * 0.0007f);
            vibratos[i] = 6.0f + (float) (produced % 3);
            aspiration[i] = block % 5 == 0 ? 0.0f : 2.0f * random.nextFloat() - 1.0f;
        }
        blocked.processBlock (frequencies, tensenesses, vibratos, aspiration, out, n);

        for (int i = 0; i < n; ++i)
        {
            single.targetFrequency = frequencies[i];
            single.targetTenseness = tensenesses[i];
            single.vibratoFrequency = vibratos[i];
            const float s = single.getNextSample (aspiration[i]);
            worst = std::max (worst, (double) std::abs (s - out[i]));
        }
    }
    EXPECT_LT (worst, 1.0e-6);
    EXPECT_EQ (single.timeInWaveform, blocked.timeInWaveform);
    EXPECT_EQ (single.newFrequency, blocked.newFrequency);
}
