/*
 * Tests DelayChorusReverbFx, a stereo stage whose process call takes delay, regen, mod, shimmer
 * and mix controls. The render helper runs a slice of a stereo signal through it in 512-sample
 * blocks and writes the result back in place. A test can therefore change settings, or call reset,
 * between slices. Impulses and Hann-windowed 2 kHz bursts locate echoes and measure how they
 * decay, and sine tones show the shimmer's octave. Energy windows show that the reverb tail dies
 * and that reset clears it. A mix 0 pass checks the mono sum and that the echoes wait, and an
 * allocation counter watches the process path.
 */
#include "engine/DelayChorusReverbFx.h"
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

struct FxSettings
{
    // The defaults give a fully wet stage with every effect control at 0, the starting point of
    // the echo-time cases.
    float delay = 0.0f, regen = 0.0f, mod = 0.0f, shimmer = 0.0f, mix = 1.0f;
};

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the stage over [from, to) of the signal in 512-sample blocks, in place.
void render (DelayChorusReverbFx& fx, Stereo& signal, const FxSettings& s, size_t from = 0, size_t to = SIZE_MAX)
{
    // The end is clamped to the signal length, so the default SIZE_MAX means up to the end of the
    // signal.
    to = std::min (to, signal.left.size());
    juce::AudioBuffer<float> buffer (2, 512);
    for (size_t start = from; start < to; start += 512)
    {
        const int n = (int) std::min<size_t> (512, to - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal.left.data() + start, n);
        buffer.copyFrom (1, 0, signal.right.data() + start, n);
        fx.process (buffer, s.delay, s.regen, s.mod, s.shimmer, s.mix);
        // The output is copied back over the input, so after render the signal holds the processed
        // result and tests measure it directly.
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, signal.left.begin() + (long) start);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, signal.right.begin() + (long) start);
    }
}

Stereo silence (double sampleRate, double seconds)
{
    const auto n = (size_t) (sampleRate * seconds);
    return { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
}

// A 2 kHz tone burst under a 5 ms Hann window starting at `at`, on both channels.
void addBurst (Stereo& s, double sampleRate, size_t at)
{
    // At 48 kHz the burst spans 240 samples; the Hann window starts at 0 and peaks at amplitude
    // 0.3 in the middle.
    const auto length = (size_t) (0.005 * sampleRate);
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) length);
        const auto v = (float) (0.3 * w * std::sin (twoPi * 2000.0 * (double) i / sampleRate));
        s.left[at + i] += v;
        s.right[at + i] += v;
    }
}

// Position (in samples, fractional) of the strongest echo after `after`: the energy
// centre of the few samples around the peak.
double echoPosition (const std::vector<float>& y, size_t after)
{
    // The search starts at `after`, which keeps the dry impulse out of it.
    size_t peak = after;
    for (size_t i = after; i < y.size(); ++i)
        if (std::abs (y[i]) > std::abs (y[peak]))
            peak = i;
    // The centroid covers nine samples, from peak − 4 to peak + 4. This needs peak ≥ 4, which
    // holds because every caller passes a point far into the signal.
    return ToneProbe::energyCentroid (y, peak - 4, peak + 5);
}

struct EchoCase
{
    float sampleRate;
    float delay;
    double leftSeconds, rightSeconds;
    int lineSize;
};

std::string echoCaseName (const ::testing::TestParamInfo<EchoCase>& param)
{
    // For example, delay 0.5 at 44100 Hz gives "delay5tenths_44100".
    return "delay" + std::to_string ((int) (param.param.delay * 10.0f)) + "tenths_"
           + std::to_string ((int) param.param.sampleRate);
}
}

class FxEchoTimes : public ::testing::TestWithParam<EchoCase>
{
};

// "mix" 1, "shim" 0, "regen" 0, "mod" 0: an impulse returns once on each side.
TEST_P (FxEchoTimes, ImpulseEchoesAtTheDelayTime)
{
    const auto c = GetParam();
    const double fs = c.sampleRate;
    DelayChorusReverbFx fx;
    fx.prepare (c.sampleRate);
    // The line sizes are powers of two: 131072 up to 48 kHz and 262144 at 96 kHz.
    EXPECT_EQ (fx.getDelayLineSize(), c.lineSize);

    // The delay time glides in over the first 100 ms.
    auto signal = silence (fs, 0.6);
    // The impulse at 150 ms comes after the 100 ms glide, so the delay has settled when the
    // impulse enters.
    const auto impulseAt = (size_t) (0.15 * fs);
    signal.left[impulseAt] = signal.right[impulseAt] = 0.1f;
    FxSettings settings;
    settings.delay = c.delay;
    render (fx, signal, settings);

    // Each line's output is the mean of its last two reads: half a sample later. "mod" 0
    // still lets the delays wander by 0.1 %.
    const auto after = impulseAt + (size_t) (0.005 * fs);
    // The half-sample offset is subtracted first. The tolerance is 0.1 % of the delay for the
    // wander plus 1.5 samples; for the left 0.2 s echo at 48 kHz that is 0.2 ms + 31 µs.
    EXPECT_NEAR ((echoPosition (signal.left, after) - (double) impulseAt - 0.5) / fs, c.leftSeconds,
                 0.001 * c.leftSeconds + 1.5 / fs);
    EXPECT_NEAR ((echoPosition (signal.right, after) - (double) impulseAt - 0.5) / fs, c.rightSeconds,
                 0.001 * c.rightSeconds + 1.5 / fs);
}

// The right delay is always 1.1001 times the left. Delay 0, 0.5 and 1 give 10, 105 and 200 ms,
// which fits a linear map from 10 to 200 ms.
INSTANTIATE_TEST_SUITE_P (DelayChorusReverbFx, FxEchoTimes,
                          ::testing::Values (EchoCase { 48000.0f, 1.0f, 0.200, 0.200 * 1.1001, 131072 },
                                             EchoCase { 48000.0f, 0.0f, 0.010, 0.010 * 1.1001, 131072 },
                                             EchoCase { 44100.0f, 0.5f, 0.105, 0.105 * 1.1001, 131072 },
                                             EchoCase { 96000.0f, 1.0f, 0.200, 0.200 * 1.1001, 262144 }),
                          echoCaseName);

// Echoes on the left come back after line A, then B and A, then A, B and A ...; each
// pass through the other line costs the feedback 0.92 * "regen".
TEST (DelayChorusReverbFx, RegenerationDecaysByTheFeedbackPerPass)
{
    const double fs = 48000.0;
    for (float regen : { 0.0f, 0.5f, 1.0f })
    {
        DelayChorusReverbFx fx;
        fx.prepare ((float) fs);
        auto signal = silence (fs, 1.5);
        const auto burstAt = (size_t) (0.15 * fs);
        addBurst (signal, fs, burstAt);
        FxSettings settings;
        settings.delay = 1.0f;
        settings.regen = regen;
        render (fx, signal, settings);

        // a and b are the two line delays in samples at 48 kHz: 9600 and about 10561.
        const double a = 0.2 * fs, b = 0.2 * 1.1001 * fs;
        const auto window = (size_t) (0.008 * fs);
        auto echoEnergy = [&] (double delay)
        {
            // Each 8 ms window (384 samples) starts a quarter window before the expected echo, so
            // the 5 ms burst falls inside it.
            const auto start = burstAt + (size_t) delay - window / 4;
            return ToneProbe::energy (signal.left, start, start + window);
        };
        const double first = echoEnergy (a), second = echoEnergy (a + b), third = echoEnergy (2 * a + b);
        ASSERT_GT (first, 1e-4);

        const double feedback = 0.92 * regen;
        if (regen == 0.0f)
        {
            // Without feedback, the second echo must be at least 120 dB weaker than the first.
            EXPECT_LT (second, 1e-12 * first);
            continue;
        }
        // Each pass also averages two reads: a little loss at 2 kHz.
        EXPECT_NEAR (std::sqrt (second / first), feedback * 0.99, 0.02 * feedback) << regen;
        EXPECT_NEAR (std::sqrt (third / second), feedback * 0.99, 0.02 * feedback) << regen;
    }
}

// The shimmer's taps restart once per crossfade cycle (9.7 Hz), so its octave is a
// line within a few hertz of 2 f0 rather than exactly on it.
TEST (DelayChorusReverbFx, ShimmerAddsAnOctaveUp)
{
    const double fs = 48000.0, f0 = 330.0;
    struct Levels
    {
        double fundamental, octave, octaveFrequency;
    };
    // Each measurement builds a fresh stage and feeds a 2 s, 330 Hz sine on both channels, with
    // regen 0.3 and delay 0.
    auto measure = [&] (float shimmer)
    {
        DelayChorusReverbFx fx;
        fx.prepare ((float) fs);
        auto signal = silence (fs, 2.0);
        for (size_t i = 0; i < signal.left.size(); ++i)
            signal.left[i] = signal.right[i] = (float) (0.3 * std::sin (twoPi * f0 * (double) i / fs));
        FxSettings settings;
        settings.regen = 0.3f;
        settings.shimmer = shimmer;
        render (fx, signal, settings);

        const auto begin = (size_t) (0.5 * fs), end = signal.left.size();
        Levels levels;
        // The octave is searched within ±15 Hz of 660 Hz, and its level is read at the peak found
        // there rather than at exactly 660 Hz.
        levels.octaveFrequency = ToneProbe::peakFrequency (signal.left, fs, 2.0 * f0 - 15.0, 2.0 * f0 + 15.0, begin, end);
        levels.octave = ToneProbe::amplitudeAt (signal.left, fs, levels.octaveFrequency, begin, end);
        levels.fundamental = ToneProbe::amplitudeAt (signal.left, fs, f0, begin, end);
        return levels;
    };

    const auto without = measure (0.0f);
    const auto with = measure (0.7f);
    // Without shimmer the octave stays below a tenth of the fundamental. With shimmer 0.7 it must
    // exceed the fundamental, reach three times its level without shimmer, and lie within 5 Hz of
    // 660 Hz.
    EXPECT_LT (without.octave, 0.1 * without.fundamental);
    EXPECT_GT (with.octave, with.fundamental);
    EXPECT_GT (with.octave, 3.0 * without.octave);
    EXPECT_NEAR (with.octaveFrequency, 2.0 * f0, 5.0);
}

TEST (DelayChorusReverbFx, ReverbTailIsFiniteAndDies)
{
    const double fs = 48000.0;
    DelayChorusReverbFx fx;
    fx.prepare ((float) fs);
    auto signal = silence (fs, 4.0);
    addBurst (signal, fs, (size_t) (0.15 * fs));
    FxSettings settings;
    settings.delay = 0.5f;
    settings.regen = 0.5f;
    settings.shimmer = 1.0f; // reverb only
    render (fx, signal, settings);

    std::vector<double> windows;
    // These are quarter-second windows from 0.25 s onward, each summing both channels' energy; 4 s
    // at 48 kHz gives 15 windows.
    const auto step = (size_t) (0.25 * fs);
    for (size_t start = (size_t) (0.25 * fs); start + step <= signal.left.size(); start += step)
        windows.push_back (ToneProbe::energy (signal.left, start, start + step)
                           + ToneProbe::energy (signal.right, start, start + step));

    for (size_t i = 0; i < signal.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (signal.left[i]) && std::isfinite (signal.right[i])) << i;

    // The reverb's own rounding leaves a floor near -130 dB; above it the tail falls
    // window by window.
    const double floor = 1e-8 * windows.front();
    ASSERT_GT (windows.front(), 1e-4);
    for (size_t i = 1; i < windows.size(); ++i)
        EXPECT_TRUE (windows[i - 1] <= floor || windows[i] < windows[i - 1]) << i;
    // The last window, which ends at 4 s, must be below that floor.
    EXPECT_LT (windows.back(), floor);
}

// What the processor does after a preset load: nothing of the old echoes, shimmer or
// reverb comes back.
TEST (DelayChorusReverbFx, ResetLeavesNoOldEchoes)
{
    const double fs = 48000.0;
    FxSettings settings;
    settings.delay = 0.6f;
    settings.regen = 0.8f;
    settings.mod = 0.5f;
    settings.shimmer = 0.5f;

    for (bool resetAfterLoad : { false, true })
    {
        DelayChorusReverbFx fx;
        fx.prepare ((float) fs);
        auto signal = silence (fs, 3.0);
        addBurst (signal, fs, (size_t) (0.15 * fs));
        // The load point is at 250 ms, after the burst (150 to 155 ms) has been fed in.
        const auto loadAt = (size_t) (0.25 * fs);
        render (fx, signal, settings, 0, loadAt);
        if (resetAfterLoad)
            fx.reset();
        render (fx, signal, settings, loadAt);

        const double later = ToneProbe::energy (signal.left, loadAt, signal.left.size())
                             + ToneProbe::energy (signal.right, loadAt, signal.right.size());
        // The input is silent from the load point on, so after reset the output there must be
        // exactly zero. Without reset, the burst's echoes carry more than 1e-3 of energy.
        if (resetAfterLoad)
            EXPECT_EQ (later, 0.0);
        else
            EXPECT_GT (later, 1e-3);
    }
}

// "mix" 0: the mono sum passes and every state waits; "mix" 1 again resumes the echo.
TEST (DelayChorusReverbFx, MixZeroPassesTheMonoSumAndFreezesTheEchoes)
{
    const double fs = 48000.0;
    DelayChorusReverbFx fx;
    fx.prepare ((float) fs);
    auto signal = silence (fs, 1.6);
    const auto impulseAt = (size_t) (0.15 * fs);
    signal.left[impulseAt] = signal.right[impulseAt] = 0.1f;
    FxSettings settings;
    settings.delay = 1.0f;

    // The pause starts 50 ms after the impulse and lasts 1 s, so the 200 ms echo has not yet
    // returned when it begins.
    const auto pauseAt = impulseAt + (size_t) (0.05 * fs), resumeAt = pauseAt + (size_t) (1.0 * fs);
    render (fx, signal, settings, 0, pauseAt);

    auto paused = settings;
    paused.mix = 0.0f;
    std::vector<float> left (resumeAt - pauseAt), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Different sines on the two sides make the mono sum distinguishable from either channel
        // alone.
        left[i] = signal.left[pauseAt + i] = (float) std::sin (0.01 * (double) i);
        right[i] = signal.right[pauseAt + i] = (float) std::cos (0.03 * (double) i);
    }
    render (fx, signal, paused, pauseAt, resumeAt);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Both sides must equal (L + R) × 0.5 exactly.
        ASSERT_EQ (signal.left[pauseAt + i], (left[i] + right[i]) * 0.5f) << i;
        ASSERT_EQ (signal.right[pauseAt + i], signal.left[pauseAt + i]) << i;
    }

    render (fx, signal, settings, resumeAt);
    // After resuming, the echo must arrive 150 ms later, which is the 200 ms delay minus the 50 ms
    // that had passed before the pause. This shows the lines did not advance during mix 0.
    const double echo = echoPosition (signal.left, resumeAt) - (double) resumeAt - 0.5;
    EXPECT_NEAR (echo / fs, 0.2 - 0.05, 0.001 * 0.2 + 1.5 / fs);
}

TEST (DelayChorusReverbFx, ProcessingDoesNotAllocate)
{
    if (! AllocationCounter::available)
        GTEST_SKIP() << AllocationCounter::unavailableReason;

    DelayChorusReverbFx fx;
    fx.prepare (48000.0f);
    juce::AudioBuffer<float> buffer (2, 512);

    AllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, buffer.getSample (1, i) * 0.5f + 0.1f * (float) ((i * 37 + block) % 17 - 8) / 8.0f);
        const float p = (float) (block % 11) / 10.0f;
        // All five controls sweep across the blocks, and reset runs once in the middle, so those
        // paths are covered too.
        fx.process (buffer, p, 1.0f - p, p, p, 0.2f + 0.8f * p);
        if (block == 100)
            fx.reset();
    }
    EXPECT_EQ (allocations.count(), 0);

    // An allocation here shows the counter is live, so the zero count above means something.
    auto probe = std::make_unique<std::vector<float>> (16);
    EXPECT_GT (allocations.count(), 0);
}
