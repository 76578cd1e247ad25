#include "engine/VoiceEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr float ratio = 0.099001f;

    struct Trace
    {
        std::vector<float> out;
        std::vector<VoiceEnvelope::State> state; // state after each sample
    };

    Trace run (VoiceEnvelope& env, int samples)
    {
        Trace t;
        for (int i = 0; i < samples; ++i)
        {
            t.out.push_back (env.getNextSample());
            t.state.push_back (env.getState());
        }
        return t;
    }

    // Envelope at rate fs with gain 1 (velocity sensitivity 0) and no loop.
    VoiceEnvelope makeEnvelope (float fs, float a, float d, float s, float r)
    {
        VoiceEnvelope env;
        env.prepare (fs);
        env.setParameters (a, d, s, r, 0.0f, false, 0);
        return env;
    }

    // Samples until an exponential stage from `from` heading for `target` with
    // coefficient c first reaches `goal` or lower.
    int samplesToCross (double from, double target, double c, double goal)
    {
        return (int) std::ceil (std::log ((goal - target) / (from - target)) / std::log (c));
    }

    double coefficientFor (double seconds, double fs)
    {
        return std::exp (-std::log ((1.0 + ratio) / ratio) / std::max (seconds * fs, 1.0));
    }
}

TEST (VoiceEnvelope, AttackIsLinearAndReachesFullLevelAtTheAttackTime)
{
    struct Case { float attack, fs; };
    for (const auto c : { Case { 0.01f, 48000.0f }, Case { 0.1f, 44100.0f }, Case { 0.004f, 96000.0f },
                          Case { 0.5f, 192000.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.attack << " s at " << c.fs);
        auto env = makeEnvelope (c.fs, c.attack, 1.0f, 0.5f, 0.5f);
        env.noteOn (127);
        const double samples = (double) c.attack * c.fs;
        const auto t = run (env, (int) samples + 10);

        int reached = -1;
        for (int i = 0; i < (int) t.out.size() && reached < 0; ++i)
            if (t.out[(size_t) i] >= 1.0f)
                reached = i + 1;

        // 32-bit accumulation drifts by a few samples over very long attacks.
        EXPECT_NEAR (reached, samples, std::max (1.0, 0.002 * samples));
        EXPECT_FLOAT_EQ (t.out[(size_t) reached - 1], 1.0f);
        EXPECT_EQ (t.state[(size_t) reached - 1], VoiceEnvelope::State::decay);
        for (const double frac : { 0.1, 0.25, 0.5, 0.9 })
        {
            const int k = (int) (frac * samples);
            EXPECT_NEAR (t.out[(size_t) k - 1], k / samples, 1.0e-3) << frac;
        }
    }
}

TEST (VoiceEnvelope, AttackShorterThanASampleJumpsToFullLevel)
{
    auto env = makeEnvelope (44100.0f, 0.00001f, 0.1f, 0.5f, 0.5f);
    env.noteOn (127);
    EXPECT_FLOAT_EQ (env.getNextSample(), 1.0f);
    EXPECT_EQ (env.getState(), VoiceEnvelope::State::decay);
    EXPECT_LT (env.getNextSample(), 1.0f);
}

TEST (VoiceEnvelope, DecayFollowsTheTargetRatioLawDownToTheSustain)
{
    struct Case { float decay, sustain, fs; };
    for (const auto c : { Case { 0.1f, 0.5f, 48000.0f }, Case { 0.5f, 0.2f, 44100.0f }, Case { 1.0f, 0.9f, 96000.0f },
                          Case { 0.05f, 0.0f, 48000.0f } })
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay << " sustain " << c.sustain << " at " << c.fs);
        auto env = makeEnvelope (c.fs, 0.0f, c.decay, c.sustain, 0.5f);
        env.noteOn (127);
        ASSERT_FLOAT_EQ (env.getNextSample(), 1.0f); // attack done in one sample

        const double dc = coefficientFor (c.decay, c.fs);
        const double target = c.sustain - ratio;
        const int cross = samplesToCross (1.0, target, dc, c.sustain);
        const auto t = run (env, cross + 1000);

        for (const int k : { 1, cross / 4, cross / 2, cross - 2 })
            EXPECT_NEAR (t.out[(size_t) k - 1], target + (1.0 - target) * std::pow (dc, k), 1.0e-3) << k;

        const int ended = (int) (std::find_if (t.state.begin(), t.state.end(),
                                               [] (auto s) { return s != VoiceEnvelope::State::decay; })
                                 - t.state.begin()) + 1;
        // Tens of thousands of 32-bit steps near a shallow crossing drift by a fraction of a percent.
        EXPECT_NEAR (ended, cross, std::max (2.0, 0.01 * cross));

        // With sustain 0 the level crosses 0 right at the decay time and the
        // envelope frees the voice without a note-off.
        if (c.sustain == 0.0f)
        {
            EXPECT_NEAR (cross, c.decay * c.fs, 1.0);
        }

        const auto held = c.sustain == 0.0f ? VoiceEnvelope::State::idle : VoiceEnvelope::State::sustain;
        EXPECT_EQ (t.state[(size_t) ended - 1], held);
        EXPECT_EQ (t.state.back(), held);
        EXPECT_FLOAT_EQ (t.out.back(), c.sustain);
    }
}

TEST (VoiceEnvelope, ReleaseFollowsTheTargetRatioLawToIdle)
{
    struct Case { float release, sustain, fs; };
    for (const auto c : { Case { 0.2f, 1.0f, 48000.0f }, Case { 1.0f, 0.5f, 44100.0f }, Case { 8.0f, 0.3f, 48000.0f } })
    {
        SCOPED_TRACE (testing::Message() << "release " << c.release << " from " << c.sustain);
        auto env = makeEnvelope (c.fs, 0.0f, 0.001f, c.sustain, c.release);
        env.noteOn (127);
        run (env, 2000);
        ASSERT_EQ (env.getState(), VoiceEnvelope::State::sustain);
        env.noteOff();
        EXPECT_EQ (env.getState(), VoiceEnvelope::State::release);

        const double rc = coefficientFor (c.release, c.fs);
        const int idleAt = samplesToCross (c.sustain, -ratio, rc, 1.0e-4);
        const auto t = run (env, idleAt + 1000);

        for (const int k : { 1, idleAt / 3, idleAt - 2 })
            EXPECT_NEAR (t.out[(size_t) k - 1], -ratio + (c.sustain + ratio) * std::pow (rc, k), 1.0e-3) << k;
        const int ended = (int) (std::find (t.state.begin(), t.state.end(), VoiceEnvelope::State::idle)
                                 - t.state.begin()) + 1;
        EXPECT_NEAR (ended, idleAt, std::max (2.0, 0.003 * idleAt));
        EXPECT_EQ (t.out[(size_t) ended - 1], 0.0f);

        // From full level the release takes its set time, give or take the idle threshold.
        if (c.sustain == 1.0f)
        {
            EXPECT_NEAR (idleAt, c.release * c.fs, 0.001 * c.release * c.fs);
        }
    }
}

TEST (VoiceEnvelope, LoopRepeatsAttackAndDecayUpToItsLimitThenHoldsTheSustain)
{
    VoiceEnvelope env;
    env.prepare (48000.0f);
    env.setParameters (0.002f, 0.002f, 0.4f, 0.1f, 0.0f, true, 400);
    env.noteOn (127);

    int restarts = 0;
    auto previous = env.getState();
    for (int i = 0; i < 400 * 400 && env.getState() != VoiceEnvelope::State::sustain; ++i)
    {
        const float v = env.getNextSample();
        if (env.getState() == VoiceEnvelope::State::attack && previous == VoiceEnvelope::State::decay)
            ++restarts;
        // Each restart begins where the decay met the sustain, not at 0.
        if (restarts > 0)
        {
            ASSERT_GE (v, 0.39f);
        }
        ASSERT_LE (v, 1.0f);
        previous = env.getState();
    }

    EXPECT_EQ (restarts, 400);
    EXPECT_EQ (env.loopCounter, 400);
    ASSERT_EQ (env.getState(), VoiceEnvelope::State::sustain);
    EXPECT_FLOAT_EQ (env.getNextSample(), 0.4f);

    // A new note loops again.
    env.noteOn (127);
    EXPECT_EQ (env.loopCounter, 0);
}

TEST (VoiceEnvelope, RetriggerDuringReleaseAttacksFromTheCurrentLevelAndGlidesTheGain)
{
    const float fs = 44100.0f;
    VoiceEnvelope env;
    env.prepare (fs);
    env.setParameters (0.01f, 0.01f, 0.8f, 0.5f, 1.0f, false, 0);
    env.gainSlew = 1.0f / (0.02f * fs); // slow glide, as before the first block's settings

    env.noteOn (127); // from silence: the gain applies at once
    EXPECT_FLOAT_EQ (env.gain, 1.0f);
    run (env, 4000);
    env.noteOff();
    run (env, 2000);
    const float levelBefore = env.level;
    ASSERT_GT (levelBefore, 0.1f);
    ASSERT_LT (levelBefore, 0.8f);

    env.noteOn (64);
    const float target = (64.0f / 127.0f) * (64.0f / 127.0f);
    EXPECT_EQ (env.getState(), VoiceEnvelope::State::attack);
    const float first = env.getNextSample();
    EXPECT_NEAR (env.level, levelBefore + 1.0f / (0.01f * fs), 1.0e-6); // not restarted from 0
    EXPECT_NEAR (env.gain, 1.0f - env.gainSlew, 1.0e-6);
    EXPECT_NEAR (first, env.level * env.gain, 1.0e-6);

    const int glide = (int) std::ceil ((1.0f - target) / env.gainSlew);
    run (env, glide - 6);
    EXPECT_GT (env.gain, target);
    run (env, 10);
    EXPECT_FLOAT_EQ (env.gain, target);

    // Started from silence, a soft note takes its gain at once.
    VoiceEnvelope quiet;
    quiet.prepare (fs);
    quiet.setParameters (0.01f, 0.01f, 0.8f, 0.5f, 1.0f, false, 0);
    quiet.noteOn (64);
    EXPECT_FLOAT_EQ (quiet.gain, target);
}

TEST (VoiceEnvelope, VelocityCurveFollowsTheSensitivity)
{
    const float v64 = (64.0f / 127.0f) * (64.0f / 127.0f);
    struct Case { float sensitivity; int velocity; float gain; };
    for (const auto c : { Case { 0.0f, 1, 1.0f }, Case { 0.0f, 127, 1.0f }, Case { 1.0f, 127, 1.0f },
                          Case { 1.0f, 64, v64 }, Case { 1.0f, 1, 1.0f / (127.0f * 127.0f) },
                          Case { 0.5f, 64, 0.5f * v64 + 0.5f }, Case { 3.0f, 64, v64 }, Case { 1.0f, 200, 1.0f } })
    {
        VoiceEnvelope env;
        env.prepare (48000.0f);
        env.setParameters (0.001f, 0.001f, 0.6f, 0.1f, c.sensitivity, false, 0);
        env.noteOn (c.velocity);
        run (env, 1000);
        EXPECT_NEAR (env.getNextSample(), 0.6f * c.gain, 1.0e-6) << c.sensitivity << " / " << c.velocity;
    }
}

TEST (VoiceEnvelope, SustainChangesGlideAtTwentyMillisecondsFullScale)
{
    const float fs = 48000.0f;
    auto env = makeEnvelope (fs, 0.001f, 0.001f, 0.8f, 0.1f);
    env.noteOn (127);
    run (env, 1000);
    ASSERT_FLOAT_EQ (env.getNextSample(), 0.8f);

    env.setParameters (0.001f, 0.001f, 0.2f, 0.1f, 0.0f, false, 0);
    const float slew = 1.0f / (0.02f * fs);
    EXPECT_NEAR (env.getNextSample(), 0.8f - slew, 1.0e-6);
    const auto t = run (env, 600);
    const int settled = (int) (std::find (t.out.begin(), t.out.end(), 0.2f) - t.out.begin()) + 2;
    EXPECT_NEAR (settled, 0.6f / slew, 2.0);
}

TEST (VoiceEnvelope, SustainMovedWhileSilentTakesEffectAtTheNextNote)
{
    const float fs = 48000.0f;
    auto env = makeEnvelope (fs, 0.001f, 0.01f, 1.0f, 0.01f);
    env.noteOn (127);
    run (env, 500);
    env.noteOff();
    run (env, 2000);
    ASSERT_TRUE (env.isIdle());

    // Sustain from 1 to 0 between notes: the next note decays over its full time
    // and frees itself, instead of gliding down in 20 ms and waiting in sustain.
    env.setParameters (0.001f, 0.5f, 0.0f, 0.01f, 0.0f, false, 0);
    env.noteOn (127);
    const auto t = run (env, (int) (0.6f * fs));
    const int ended = (int) (std::find (t.state.begin(), t.state.end(), VoiceEnvelope::State::idle) - t.state.begin());
    EXPECT_NEAR (ended, 0.501 * fs, 0.003 * fs);
    EXPECT_GT (t.out[(size_t) (0.25f * fs)], 0.2f);
}

TEST (VoiceEnvelope, IdleStaysSilent)
{
    VoiceEnvelope env;
    env.prepare (0.0f); // not a rate: 44100
    EXPECT_FLOAT_EQ (env.sampleRate, 44100.0f);
    env.noteOff();
    EXPECT_EQ (env.getState(), VoiceEnvelope::State::idle);
    EXPECT_EQ (env.getNextSample(), 0.0f);

    // A sustain set below 0.001 is 0: the note ends at the end of its decay.
    env.setParameters (0.001f, 0.01f, 0.0005f, 0.1f, 0.0f, false, 0);
    EXPECT_EQ (env.sustainLevel, 0.0f);
    env.noteOn (100);
    run (env, 2000);
    EXPECT_TRUE (env.isIdle());

    // Preparing again stops a sounding envelope.
    env.noteOn (100);
    run (env, 10);
    env.prepare (48000.0f);
    EXPECT_TRUE (env.isIdle());
    EXPECT_EQ (env.level, 0.0f);
}

// Only a settled sustain is steady (the voice then repeats one value for a run): not while
// the sustain or the gain still glides, not in the other stages.
TEST (VoiceEnvelope, SteadyOnlyInASettledSustain)
{
    auto env = makeEnvelope (48000.0f, 0.001f, 0.01f, 0.6f, 0.1f);
    EXPECT_FALSE (env.isSteady()) << "idle";
    env.noteOn (100);
    EXPECT_FALSE (env.isSteady()) << "attack";

    int samples = 0;
    while (! env.isSteady() && samples < 48000)
    {
        env.getNextSample();
        ++samples;
    }
    ASSERT_TRUE (env.isSteady());
    EXPECT_EQ (env.getState(), VoiceEnvelope::State::sustain);
    const float held = env.getNextSample();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (env.getNextSample(), held);
    EXPECT_TRUE (env.isSteady());

    env.setParameters (0.001f, 0.01f, 0.3f, 0.1f, 0.0f, false, 0);
    EXPECT_FALSE (env.isSteady()) << "the sustain glides to its new level";
    run (env, 2000);
    EXPECT_TRUE (env.isSteady());

    env.noteOn (20); // a retrigger attacks from the held level
    EXPECT_FALSE (env.isSteady());
    run (env, 2000);
    env.noteOff();
    EXPECT_FALSE (env.isSteady()) << "release";
}
