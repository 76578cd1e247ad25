/*
 * Tests ChoirRoomEffect, a stereo stage with three switchable voices (dark, bright, mid). Each
 * voice adds a delayed copy, which can be pitch-shifted, and the dry signal passes through an
 * all-pass. The render helper feeds a mono signal into both channels block by block, calls
 * processBlock with the voice switches as 0 or 1, and checks that the two channels stay equal. The
 * tests measure each voice's delay from an impulse and find the fifth that tunings 5 adds. They
 * also confirm that with no voice on the buffer is left untouched, that wet mix 0 keeps the energy
 * but moves the phase, and that processing makes no heap allocations.
 */
#include "engine/ChoirRoomEffect.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/unit/ToneProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// The stage and darkNoiseAt share this seed, so the test can predict the dark voice's noise.
constexpr uint32_t testSeed = 20240613u;

struct ChoirSettings
{
    // The voice switches are booleans here and become 0 or 1 when passed to processBlock. Tunings
    // 1 is the setting used as the unshifted case.
    bool dark = false, bright = false, mid = false;
    float spread = 0.0f, tunings = 1.0f, wetMix = 1.0f;
};

// Runs the stage over a mono input in 512-sample blocks (both channels carry the input,
// as the chain leaves them) and returns channel 0, checking that channel 1 matches.
std::vector<float> render (ChoirRoomEffect& choir, const std::vector<float>& input, const ChoirSettings& s)
{
    std::vector<float> out (input.size());
    // The buffer is allocated once at 512 samples and shrunk for a final partial block; passing
    // true for avoidReallocating to setSize keeps the existing storage.
    juce::AudioBuffer<float> buffer (2, 512);
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        choir.processBlock (buffer, s.dark ? 1.0f : 0.0f, s.bright ? 1.0f : 0.0f, s.mid ? 1.0f : 0.0f,
                            s.spread, s.tunings, s.wetMix);
        for (int i = 0; i < n; ++i)
        {
            out[start + (size_t) i] = buffer.getSample (0, i);
            EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }
    }
    return out;
}

std::vector<float> sine (double sampleRate, double hz, double seconds, double amplitude = 0.5)
{
    std::vector<float> x ((size_t) (sampleRate * seconds));
    double phase = 0.0;
    for (auto& v : x)
    {
        v = (float) (amplitude * std::sin (phase));
        // The phase is wrapped at 2π each step, so it stays small and the sine keeps its precision
        // over long signals.
        phase = std::fmod (phase + twoPi * hz / sampleRate, twoPi);
    }
    return x;
}

// The dark voice's noise at output sample m (the noise clock has advanced m + 1 steps).
float darkNoiseAt (double sampleRate, size_t m)
{
    // A fresh source with the same seed is evaluated at 0.59 × (m + 1) / sampleRate; at 48 kHz
    // with m = 4799 that argument is 0.059.
    ChoirRoomEffect::NoiseSource noise;
    noise.seed (testSeed);
    return noise.getValue (0.59 * (double) (m + 1) / sampleRate);
}

enum class Voice { dark, bright, mid };

struct VoiceCase
{
    double sampleRate;
    Voice voice;
};

std::string voiceCaseName (const ::testing::TestParamInfo<VoiceCase>& param)
{
    // The enum's order indexes this array, giving names such as "dark_48000".
    const char* voiceNames[] = { "dark", "bright", "mid" };
    return std::string (voiceNames[(int) param.param.voice]) + "_" + std::to_string ((int) param.param.sampleRate);
}
}

class ChoirVoiceDelays : public ::testing::TestWithParam<VoiceCase>
{
};

// "spread" 1 and "mix" 1, one voice alone: an impulse comes back after the voice's delay.
TEST_P (ChoirVoiceDelays, ImpulseReturnsAfterTheVoiceDelay)
{
    const auto [fs, voice] = GetParam();
    const float fsf = (float) fs;

    ChoirSettings settings;
    settings.spread = 1.0f;
    settings.dark = voice == Voice::dark;
    settings.bright = voice == Voice::bright;
    settings.mid = voice == Voice::mid;

    // After the 50 ms spread ramp; for the dark voice, where its noise moves the delay
    // by more than a millisecond, so that the noise term is measured too.
    size_t impulseAt = (size_t) (0.06 * fs);
    // The impulse moves on 5 ms at a time until the noise near its expected arrival (97.1 ms
    // later) has magnitude of at least 0.5. The noise term then shifts the delay by at least 1.1
    // ms, so a model that ignored it would miss.
    if (voice == Voice::dark)
        while (std::abs (darkNoiseAt (fs, impulseAt + (size_t) (0.0971 * fs))) < 0.5f)
            impulseAt += (size_t) (0.005 * fs);

    std::vector<float> input ((size_t) (0.4 * fs), 0.0f);
    input[impulseAt] = 1.0f;

    ChoirRoomEffect choir;
    choir.prepare (fs, 512);
    choir.seedNoise (testSeed);
    const auto out = render (choir, input, settings);

    // The dry all-pass has died away long before the copy: the first sample above the
    // floor is the copy's.
    size_t arrival = impulseAt + (size_t) (0.02 * fs);
    while (arrival < out.size() && std::abs (out[arrival]) < 1e-6f)
        ++arrival;
    ASSERT_LT (arrival, out.size());

    float expected = 0.0f;
    switch (voice)
    {
        // Each delay is given in milliseconds and converted to samples: at 48 kHz, mid expects
        // 248.7 ms = 11937.6 samples and bright 147.9 ms = 7099.2 samples.
        case Voice::mid:    expected = (245.0f + 3.7f) * fsf * 0.001f; break;
        case Voice::bright: expected = (145.0f + 2.9f) * fsf * 0.001f; break;
        case Voice::dark:
        {
            // The noise is read at the arrival sample itself, because the delay in force when the
            // copy comes out depends on the noise at that moment.
            const float nu = darkNoiseAt (fs, arrival);
            expected = (95.0f + 2.1f + 2.2f * nu) * fsf * 0.001f;
            EXPECT_GT (std::abs (2.2f * nu * fsf * 0.001f), 1.0f * fsf * 0.001f);
            break;
        }
    }

    // The interpolated copy starts at the whole part of the delay.
    EXPECT_NEAR ((double) (arrival - impulseAt), (double) expected, 1.0)
        << "expected " << expected / fsf * 1000.0f << " ms";
}

// Seven cases: each voice at 48 and 96 kHz, plus mid at 192 kHz.
INSTANTIATE_TEST_SUITE_P (ChoirRoomEffect, ChoirVoiceDelays,
                          ::testing::Values (VoiceCase { 48000.0, Voice::dark }, VoiceCase { 48000.0, Voice::bright },
                                             VoiceCase { 48000.0, Voice::mid }, VoiceCase { 96000.0, Voice::dark },
                                             VoiceCase { 96000.0, Voice::bright }, VoiceCase { 96000.0, Voice::mid },
                                             VoiceCase { 192000.0, Voice::mid }),
                          voiceCaseName);

TEST (ChoirRoomEffect, TuneFiveAddsAFifthUp)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        const double f0 = 500.0;
        const auto input = sine (fs, f0, 1.5);
        // The analysis skips the first half second of the 1.5 s tone.
        const size_t begin = (size_t) (0.5 * fs), end = input.size();

        ChoirSettings settings;
        settings.mid = true;
        settings.tunings = 5.0f;
        ChoirRoomEffect choir;
        choir.prepare (fs, 512);
        const auto shifted = render (choir, input, settings);

        // The peak is searched between 720 and 780 Hz, around 500 × 2^(7/12) ≈ 749.15 Hz. The
        // ratio must match within 1e-4, which is about ±0.05 Hz.
        const double fifth = ToneProbe::peakFrequency (shifted, fs, 720.0, 780.0, begin, end);
        EXPECT_NEAR (fifth / f0, 1.4983071, 1e-4) << fs;
        EXPECT_GT (ToneProbe::amplitudeAt (shifted, fs, fifth, begin, end), 0.05) << fs;

        settings.tunings = 1.0f;
        // The same object is prepared again and rendered with tunings 1, which must leave less
        // than 1e-4 at the frequency the shifted run found.
        choir.prepare (fs, 512);
        const auto plain = render (choir, input, settings);
        EXPECT_LT (ToneProbe::amplitudeAt (plain, fs, fifth, begin, end), 1e-4) << fs;
    }
}

TEST (ChoirRoomEffect, AllVoicesOffLeavesTheBufferAlone)
{
    ChoirRoomEffect choir;
    choir.prepare (48000.0, 512);
    const auto input = sine (48000.0, 300.0, 0.1);
    ChoirSettings settings;
    settings.spread = 0.7f;
    settings.tunings = 5.0f;
    const auto out = render (choir, input, settings);
    // Equality is exact: with no voice on, spread and tunings must not change a single sample.
    EXPECT_EQ (out, input);
}

TEST (ChoirRoomEffect, WetMixZeroIsTheAllPassedDryOnly)
{
    const double fs = 48000.0;
    const auto input = sine (fs, 1000.0, 0.5);
    ChoirSettings settings;
    settings.bright = settings.mid = true;
    settings.spread = 0.3f;
    settings.wetMix = 0.0f;

    ChoirRoomEffect choir;
    choir.prepare (fs, 512);
    const auto out = render (choir, input, settings);

    // After 100 ms the energy must match the input within 0.1 %, while at least one sample differs
    // by more than 0.1 from the input, whose amplitude is 0.5.
    const size_t begin = (size_t) (0.1 * fs), end = input.size();
    const double inLevel = ToneProbe::energy (input, begin, end);
    EXPECT_NEAR (ToneProbe::energy (out, begin, end) / inLevel, 1.0, 1e-3);
    float largestChange = 0.0f;
    for (size_t i = begin; i < end; ++i)
        largestChange = std::max (largestChange, std::abs (out[i] - input[i]));
    EXPECT_GT (largestChange, 0.1f); // the phase moved
}

TEST (ChoirRoomEffect, ProcessingDoesNotAllocate)
{
    if (! AllocationCounter::available)
        GTEST_SKIP() << AllocationCounter::unavailableReason;

    ChoirRoomEffect choir;
    choir.prepare (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto input = sine (48000.0, 220.0, 512.0 / 48000.0);

    AllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), 512);
        // Spread, tunings (2 to 5) and an occasional all-voices-off block are varied, so the
        // switching paths are also run under the counter.
        const float spread = (float) (block % 10) / 10.0f;
        choir.processBlock (buffer, 1.0f, 1.0f, 1.0f, spread, (float) (2 + block % 4), 0.8f);
        if (block % 50 == 49)
            choir.processBlock (buffer, 0.0f, 0.0f, 0.0f, spread, 1.0f, 0.8f);
    }
    EXPECT_EQ (allocations.count(), 0);

    // The counter itself sees allocations.
    auto probe = std::make_unique<std::vector<float>> (16);
    EXPECT_GT (allocations.count(), 0);
}
