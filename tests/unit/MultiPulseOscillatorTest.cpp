#include "engine/MultiPulseOscillator.h"
#include "engine/ParamDefinition.h"
#include "tests/unit/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // The shape the voice gives the train for a "Tight" value.
    void shapeForTight (MultiPulseOscillator& m, float tight)
    {
        const float q = tight * tight;
        const float c = juce::jlimit (0.0f, 1.0f, 1.0f - ((1.0f - q) * 0.5f + 0.5f));
        m.depth = 0.25 * std::pow (48.0, (0.8 * c + 0.2) * 0.97 + 0.03);
        m.thresholdRatio = (0.9 * juce::jlimit (0.0f, 1.0f, q * 0.5f + 0.5f) + 0.1) * 0.5;
        m.rampAmplitude = 1.0f;
    }

    // The raw train at the output rate: one step per sample, no filters.
    MultiPulseOscillator rawTrain (double fs, double depth = 1.0, double thresholdRatio = 0.5,
                                   float rampAmplitude = 1.0f, double octaveFactor = 0.5)
    {
        MultiPulseOscillator m;
        m.previewMode = true;
        m.prepare (1, fs);
        m.outputCoefficient = 1.0f;
        m.octaveFactor = octaveFactor;
        m.restartPulses = true;
        m.depth = depth;
        m.thresholdRatio = thresholdRatio;
        m.rampAmplitude = rampAmplitude;
        return m;
    }

    std::vector<float> render (MultiPulseOscillator& m, double f, int count)
    {
        std::vector<float> out ((size_t) count);
        for (auto& s : out)
            s = m.getNextSample (f);
        return out;
    }

    // Samples where the train drops from its high part to the start of a ramp.
    std::vector<int> drops (const std::vector<float>& y, int from, int to)
    {
        std::vector<int> at;
        for (int i = std::max (1, from); i < to; ++i)
            if (y[(size_t) i - 1] > 0.99f && y[(size_t) i] < -0.99f)
                at.push_back (i);
        return at;
    }
}

TEST (MultiPulseOscillator, PeriodPulsesAndLevelsOfTheRawTrain)
{
    // f 100 Hz with octave factor 0.5: a period of 960 samples at 48 kHz. Depth 3: the
    // first half holds one long pulse (0.01 f), the second half pulses at 4 f = 400 Hz,
    // 120 samples each, high for the first quarter (threshold ratio 0.25).
    auto m = rawTrain (48000, 3.0, 0.25);
    const auto y = render (m, 100.0, 960 * 5);

    for (size_t i = 960; i < y.size(); ++i)
        ASSERT_EQ (y[i], y[i - 960]) << i;

    EXPECT_TRUE (drops (y, 960, 960 + 480).empty());
    const auto d = drops (y, 960 + 480, 2 * 960);
    ASSERT_EQ (d.size(), 4u);
    for (size_t k = 1; k < d.size(); ++k)
        EXPECT_EQ (d[k] - d[k - 1], 120);
    // High for 30 samples before each drop, then a square-root ramp from -1 toward
    // 2 * amplitude - 1.
    for (int i = d[1] - 30; i < d[1]; ++i)
        EXPECT_EQ (y[(size_t) i], 1.0f);
    for (int k = 0; k < 90; ++k)
        EXPECT_NEAR (y[(size_t) (d[1] + k)], 2.0f * std::sqrt ((float) k / 90.0f) - 1.0f, 1e-5f) << k;
    EXPECT_EQ (*std::max_element (y.begin(), y.end()), 1.0f);
    EXPECT_EQ (*std::min_element (y.begin(), y.end()), -1.0f);

    // Half the ramp amplitude: the ramp ends at 0.
    auto half = rawTrain (48000, 3.0, 0.25, 0.5f);
    const auto h = render (half, 100.0, 960 * 2);
    EXPECT_NEAR (h[(size_t) d[1] - 960 + 89], std::sqrt (89.0f / 90.0f) - 1.0f, 1e-5f);
    for (size_t i = 960; i < h.size(); ++i)
        ASSERT_TRUE (h[i] > 0.9999f || h[i] <= 1e-6f) << i;

    // "8va Down" (octave factor 0.25) doubles the period at the same pulse rates.
    auto low = rawTrain (48000, 3.0, 0.25, 1.0f, 0.25);
    const auto l = render (low, 100.0, 1920 * 3);
    for (size_t i = 1920; i < l.size(); ++i)
        ASSERT_EQ (l[i], l[i - 1920]) << i;
    EXPECT_TRUE (drops (l, 1920, 1920 + 960).empty());
    EXPECT_EQ (drops (l, 1920 + 960, 2 * 1920).size(), 8u);
}

TEST (MultiPulseOscillator, OversampledTrainKeepsThePitch)
{
    struct Case { double fs; int note; float tight; };
    for (const auto& c : { Case { 44100, 57, 0.5f }, Case { 48000, 69, 0.2f }, Case { 96000, 45, 0.9f }, Case { 22050, 72, 0.5f } })
    {
        const double base = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        MultiPulseOscillator m;
        m.prepare (8, c.fs);
        m.octaveFactor = 0.5;
        m.restartPulses = true;
        shapeForTight (m, c.tight);
        const auto y = render (m, 2.0 * base, (int) (c.fs * 0.5));
        const std::vector<float> x (y.begin() + (long) (c.fs * 0.1), y.end());
        const double period = c.fs / base;
        const double lag = measure::autocorrelationPeak (x, (int) (9.7 * period), (int) (10.3 * period));
        EXPECT_NEAR (lag / 10.0, period, period * 3e-4) << c.note;
        EXPECT_GT (measure::toneAmplitude (x, c.fs, base), 10.0 * measure::toneAmplitude (x, c.fs, 0.5 * base)) << c.note;
    }
}

TEST (MultiPulseOscillator, AntiAliasFilterKeepsTheTopOctaveFortyDecibelsDown)
{
    // C5 through the voice's path at 44.1 kHz (the voice passes twice the note
    // frequency), "LP" at its default and at its maximum: the energy from 20 kHz up to
    // the Nyquist frequency stays 40 dB below the fundamental. The unfiltered train of
    // preview mode does not.
    const double fs = 44100, base = 523.2511;
    auto topOctave = [&] (bool preview, float lp)
    {
        MultiPulseOscillator m;
        m.previewMode = preview;
        m.prepare (8, fs);
        m.octaveFactor = 0.5;
        m.restartPulses = true;
        m.setOutputCutoff (lp);
        shapeForTight (m, 0.5f);
        const auto y = render (m, 2.0 * base, 44100);
        const auto spectrum = measure::powerSpectrum ({ y.begin() + 4410, y.end() }, 14);
        return measure::toDb (measure::bandPower (spectrum, fs, 20000, 22050)
                              / measure::bandPower (spectrum, fs, base - 10, base + 10));
    };
    EXPECT_LT (topOctave (false, 4000.0f), -43.0);
    EXPECT_LT (topOctave (false, 8000.0f), -40.0);
    EXPECT_GT (topOctave (true, 8000.0f), -38.0);

    // The filter: a 19 kHz Butterworth at the oversampled rate.
    MultiPulseOscillator m;
    m.prepare (8, fs);
    const auto& coefficients = *m.antiAliasFilter.coefficients;
    EXPECT_NEAR (coefficients.getMagnitudeForFrequency (19000.0, 8 * fs), std::sqrt (0.5), 1e-4);
    EXPECT_NEAR (coefficients.getMagnitudeForFrequency (1000.0, 8 * fs), 1.0, 1e-4);
    EXPECT_LT (coefficients.getMagnitudeForFrequency (152000.0, 8 * fs), 0.02);
}

TEST (MultiPulseOscillator, GlideRunsFromStartToEndOffset)
{
    // No oversampling, so one step is one sample and the period counter shows each
    // period start. An octave below rising to an octave above over 0.5 s.
    const double fs = 48000;
    MultiPulseOscillator m;
    m.prepare (1, fs);
    m.outputCoefficient = 1.0f;
    m.octaveFactor = 0.5;
    m.restartPulses = true;
    shapeForTight (m, 0.5f);
    m.glideOn = true;
    m.glideStart = -12.0;
    m.glideEnd = 12.0;
    m.endFactor = std::pow (semitoneRatio, 12.0);
    m.glideIncrement = 1.0 / (fs * 0.5);

    std::vector<int> periodStarts;
    for (int i = 0; i < (int) fs; ++i)
    {
        const double before = m.periodCounter;
        m.getNextSample (200.0);
        if (m.periodCounter < before)
            periodStarts.push_back (i);
    }
    // Nominal period 480 samples: the first lasts nearly 960 (the glide moves on
    // during it), the last 240.
    ASSERT_GT (periodStarts.size(), 10u);
    EXPECT_GT (periodStarts[0], 880);
    EXPECT_LT (periodStarts[0], 960);
    EXPECT_EQ (periodStarts.back() - periodStarts[periodStarts.size() - 2], 240);
    EXPECT_GT (m.glidePosition, 1.0);

    // Preview mode ignores the glide.
    m.previewMode = true;
    m.restart();
    EXPECT_EQ (m.glidePosition, 0.0);
    std::vector<int> previewStarts;
    for (int i = 0; i < 2000; ++i)
    {
        const double before = m.periodCounter;
        m.getNextSample (200.0);
        if (m.periodCounter < before)
            previewStarts.push_back (i);
    }
    ASSERT_GE (previewStarts.size(), 2u);
    EXPECT_EQ (previewStarts[1] - previewStarts[0], 480);
    EXPECT_EQ (m.glidePosition, 0.0);
}

TEST (MultiPulseOscillator, EdgeCasesOfRateAndRestart)
{
    // Below 1 Hz: silence, state untouched.
    auto m = rawTrain (48000);
    shapeForTight (m, 0.5f);
    render (m, 150.0, 777);
    const double period = m.periodCounter, pulse = m.pulseCounter;
    EXPECT_EQ (m.getNextSample (0.5), 0.0f);
    EXPECT_EQ (m.getNextSample (std::nan ("")), 0.0f);
    EXPECT_EQ (m.periodCounter, period);
    EXPECT_EQ (m.pulseCounter, pulse);

    // Depth 1 or more: the low rate is 0.01 f.
    m.depth = 1.5;
    m.getNextSample (150.0);
    EXPECT_DOUBLE_EQ (m.lowRate, 1.5);
    EXPECT_DOUBLE_EQ (m.highRate, 375.0);

    // A period boundary cutting a ramp: with restart the new period begins high,
    // without it the ramp goes on.
    for (bool restart : { true, false })
    {
        auto r = rawTrain (48000, 0.3, 0.2); // 70 Hz and 130 Hz pulse rates
        r.restartPulses = restart;
        const auto y = render (r, 100.0, 961);
        EXPECT_LT (y[959], 0.99f);           // inside a ramp at the end of the period
        if (restart)
        {
            EXPECT_EQ (y[960], 1.0f);
        }
        else
        {
            EXPECT_GT (y[960], y[959]);
        }
    }
}

TEST (MultiPulseOscillator, OutputLowPassAndPrepare)
{
    MultiPulseOscillator m;
    m.prepare (8, 48000);
    EXPECT_DOUBLE_EQ (m.oversampledRate, 384000.0);
    EXPECT_NEAR (m.outputCoefficient, 1.0 - std::exp (-2.0 * 3.141592653589793 * 4000.0 / 384000.0), 1e-7);

    m.setOutputCutoff (8000.3f);
    const float at8000 = m.outputCoefficient;
    EXPECT_NEAR (at8000, 1.0 - std::exp (-2.0 * 3.141592653589793 * 8000.3 / 384000.0), 1e-7);
    m.setOutputCutoff (7999.6f);
    EXPECT_EQ (m.outputCoefficient, at8000);

    // After prepare the low-pass is back at 4000 Hz, and the same "LP" applies again.
    m.prepare (8, 96000);
    m.setOutputCutoff (8000.3f);
    EXPECT_NEAR (m.outputCoefficient, 1.0 - std::exp (-2.0 * 3.141592653589793 * 8000.3 / 768000.0), 1e-7);

    // Output bounded and finite over the ranges the voice uses.
    juce::Random random (3);
    for (double fs : { 22050.0, 192000.0 })
    {
        MultiPulseOscillator o;
        o.prepare (8, fs);
        o.octaveFactor = 0.25;
        o.restartPulses = true;
        for (int i = 0; i < 20000; ++i)
        {
            if (i % 500 == 0)
                shapeForTight (o, random.nextFloat());
            const float s = o.getNextSample (1.0 + 50000.0 * random.nextDouble());
            ASSERT_TRUE (std::isfinite (s));
            ASSERT_LT (std::abs (s), 2.0f);
        }
    }
}
