#include "engine/ChoirRoomEffect.h"
#include "engine/PhaseVocoderPitchShifter.h"
#include "tests/unit/ToneProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> shift (PhaseVocoderPitchShifter& shifter, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = shifter.processSample (input[i]);
    return out;
}

std::vector<float> sine (double sampleRate, double hz, double seconds)
{
    std::vector<float> x ((size_t) (sampleRate * seconds));
    double phase = 0.0;
    for (auto& v : x)
    {
        v = (float) (0.5 * std::sin (phase));
        phase = std::fmod (phase + twoPi * hz / sampleRate, twoPi);
    }
    return x;
}

// Lag of the output's energy centre behind the input's for a sine under a wide
// Gaussian envelope.
double envelopeLag (double sampleRate, float ratio)
{
    PhaseVocoderPitchShifter shifter;
    shifter.prepare (sampleRate);
    shifter.setRatio (ratio);

    const size_t length = (size_t) (0.5 * sampleRate);
    std::vector<float> burst (length);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = ((double) i - 0.2 * sampleRate) / (0.03 * sampleRate);
        burst[i] = (float) (0.5 * std::exp (-0.5 * t * t) * std::sin (twoPi * 500.0 * (double) i / sampleRate));
    }
    const auto out = shift (shifter, burst);
    return ToneProbe::energyCentroid (out, 0, length) - ToneProbe::energyCentroid (burst, 0, length);
}
}

struct ShifterCase
{
    double sampleRate;
    int tuning;
};

static std::string shifterCaseName (const ::testing::TestParamInfo<ShifterCase>& param)
{
    return "tune" + std::to_string (param.param.tuning) + "_" + std::to_string ((int) param.param.sampleRate);
}

class PitchShifterTunings : public ::testing::TestWithParam<ShifterCase>
{
};

TEST_P (PitchShifterTunings, CopyIsAtTheTuningRatio)
{
    const auto [fs, tuning] = GetParam();
    const float ratio = ChoirRoomEffect::choirTuningRatios[(size_t) (tuning - 2)];
    const double f0 = 500.0;

    PhaseVocoderPitchShifter shifter;
    shifter.prepare (fs);
    shifter.setRatio (ratio);
    const auto out = shift (shifter, sine (fs, f0, 1.5));

    const size_t begin = (size_t) (0.5 * fs), end = out.size();
    const double measured = ToneProbe::peakFrequency (out, fs, f0 * ratio - 20.0, f0 * ratio + 20.0, begin, end);
    EXPECT_NEAR (measured / f0, ratio, 1e-4);
    // The copy carries the input's level give or take the bins' phase relations.
    EXPECT_GT (ToneProbe::amplitudeAt (out, fs, measured, begin, end), 0.3);
    EXPECT_LT (ToneProbe::amplitudeAt (out, fs, f0, begin, end), 0.01);
}

INSTANTIATE_TEST_SUITE_P (PhaseVocoderPitchShifter, PitchShifterTunings,
                          ::testing::Values (ShifterCase { 48000.0, 2 }, ShifterCase { 48000.0, 3 },
                                             ShifterCase { 48000.0, 4 }, ShifterCase { 48000.0, 5 },
                                             ShifterCase { 96000.0, 5 }),
                          shifterCaseName);

TEST (PhaseVocoderPitchShifter, CopyLagsTheInputByOneFrame)
{
    // The queue holds 960 samples and the frame's last hop waits one more hop: an
    // unshifted copy comes out exactly one frame (1024 samples) late.
    for (double fs : { 48000.0, 96000.0 })
    {
        EXPECT_NEAR (envelopeLag (fs, 1.0f), 1024.0, 0.5) << fs;
        EXPECT_NEAR (envelopeLag (fs, ChoirRoomEffect::choirTuningRatios[0]), 1024.0, 5.0) << fs;
        // A transposed copy's bins keep unrelated phases, which moves its envelope
        // inside the frame by up to a quarter frame.
        EXPECT_NEAR (envelopeLag (fs, ChoirRoomEffect::choirTuningRatios[3]), 1024.0, 256.0) << fs;
    }
}

TEST (PhaseVocoderPitchShifter, StaysInTuneForMinutes)
{
    // A fifth up to 4.7 kHz: unwrapped float phase sums have lost their fraction after
    // twenty seconds (about 3 % of the copy's energy turns to noise).
    const double fs = 48000.0, f0 = 3137.0;
    const float ratio = ChoirRoomEffect::choirTuningRatios[3];
    PhaseVocoderPitchShifter shifter;
    shifter.prepare (fs);
    shifter.setRatio (ratio);
    const auto out = shift (shifter, sine (fs, f0, 21.0));

    for (double start : { 1.0, 20.0 })
    {
        const size_t begin = (size_t) (start * fs), end = begin + (size_t) fs;
        const double target = f0 * ratio;
        const double tone = ToneProbe::amplitudeAt (out, fs, target, begin, end);
        const double rms = std::sqrt (ToneProbe::energy (out, begin, end) / (double) (end - begin));
        EXPECT_LT (1.0 - tone * tone / (2.0 * rms * rms), 1e-3) << start;
        EXPECT_NEAR (ToneProbe::peakFrequency (out, fs, target - 5.0, target + 5.0, begin, end), target, 0.01) << start;
    }
}

TEST (PhaseVocoderPitchShifter, SilentUntilPrepared)
{
    PhaseVocoderPitchShifter shifter;
    shifter.setRatio (1.5f);
    const auto out = shift (shifter, sine (48000.0, 440.0, 0.1));
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}
