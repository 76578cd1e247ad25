// The voices as a host hears them: notes sent through the VST3 interface, pitch and
// level measured on the rendered audio.
#include "engine/ParamDefinition.h"
#include "tests/support/PitchMeasure.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Key scaling of a note: 1 at note 0, 0 at note 127.
double keyScale (int note) { return 1.0 - note / 127.0; }

// Gain of the envelopes for a MIDI velocity byte: the velocity goes through
// 127 tanh(v + 0.01), rounded, then squared and weighed by "velo".
double velocityGain (int velocity, double sensitivity)
{
    const double b = std::nearbyint (127.0 * std::tanh (velocity / 127.0 + 0.01));
    return (b / 127.0) * (b / 127.0) * sensitivity + (1.0 - sensitivity);
}

// Gain at f of the glottal source's 4000 Hz one-pole output low-pass and the voice's DC blocker.
double outputPathGain (double f)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
    const double c = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 4000.0 / fs);
    const double lowPass = c / std::sqrt (1.0 - 2.0 * (1.0 - c) * std::cos (w) + (1.0 - c) * (1.0 - c));
    const double r = 1.0 - 250.0 / fs;
    const double dcBlocker = 2.0 * std::sin (w / 2.0) / std::sqrt (1.0 - 2.0 * r * std::cos (w) + r * r);
    return lowPass * dcBlocker;
}

// MIDI by seconds.
struct Score
{
    juce::MidiBuffer midi;

    static int at (double seconds) { return (int) std::lround (seconds * fs); }

    Score& on (double t, int note, int velocity = 100, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), at (t));
        return *this;
    }
    Score& off (double t, int note, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), at (t));
        return *this;
    }
    Score& wheel (double t, int value, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::pitchWheel (channel, value), at (t));
        return *this;
    }
    Score& cc (double t, int controller, int value, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), at (t));
        return *this;
    }
};

class SingingVoice : public ::testing::Test
{
protected:
    PluginHost host;

    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (host.load (juce::File (BRENVALE_VST3_PATH), fs, 512, error)) << error;

        // Every parameter from its table default, whatever preset the plug-in started with,
        // then a dry, steady voice: no vibrato, no breath, full sustain, and the vocal
        // tract off, so that its resonances never pull a measured pitch or level.
        host.setParametersToDefaults();
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "physimouth", 0.0f }, { "chaoson", 0.0f }, { "rf1", 0.0f }, { "breathnoise", 0.0f },
                 { "attack1", 0.004f }, { "sustain1", 1.0f }, { "release1", 0.05f }, { "voices", 10.0f } })
            set (id, value);

        // The block after a start-up preset is silent; the settings land with the first block.
        host.render ({}, 0.05);
    }

    void set (const char* id, float value) { ASSERT_TRUE (host.setParameter (id, value)) << id; }

    std::vector<float> sing (const Score& score, double seconds)
    {
        const auto audio = host.render (score.midi, seconds);
        return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
    }

    // Expects a steady fundamental at hz (within a cent) in from..to seconds.
    static void expectPitch (const std::vector<float>& out, double from, double to, double hz)
    {
        const auto f = pitch::fundamentalNear (pitch::window (out, fs, from, to - from), fs, hz);
        EXPECT_NEAR (pitch::cents (f.hz, hz), 0.0, 1.0) << "measured " << f.hz << " Hz, expected " << hz;
        EXPECT_GT (f.amplitude, 1.0e-3);
        EXPECT_LT (f.subharmonic, 0.05) << "a lower tone carries " << hz << " Hz as a harmonic";
    }

    // Amplitudes of the fundamentals of notes in from..to seconds.
    static std::vector<double> fundamentals (const std::vector<float>& out, double from, double to,
                                             std::initializer_list<int> notes)
    {
        std::vector<double> amplitudes;
        for (int n : notes)
            amplitudes.push_back (pitch::amplitudeAt (pitch::window (out, fs, from, to - from), fs, noteHz (n)));
        return amplitudes;
    }

    static int countSounding (const std::vector<double>& amplitudes, double threshold)
    {
        int count = 0;
        for (double a : amplitudes)
            count += a > threshold ? 1 : 0;
        return count;
    }
};
}

TEST_F (SingingVoice, PitchFollowsTheNoteTuningAndOctaveSwitch)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        double hz;
    };
    const std::vector<Case> cases {
        { "A4", {}, 440.0 },
        { "A4 tune +1", { { "a4tune", 1.0f } }, 466.1637615 },
        { "A4 tune -1", { { "a4tune", -1.0f } }, 415.3046976 },
        { "8va Down", { { "md1", 1.0f } }, 220.0 },
        { "BlendOsc", { { "blend1", 1.0f } }, 440.0 },
        { "BlendOsc, 8va Down", { { "blend1", 1.0f }, { "md1", 1.0f } }, 220.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& [id, value] : c.settings)
            set (id, value);

        const auto out = sing (Score().on (0.0, 69).off (1.0, 69), 1.2);
        expectPitch (out, 0.2, 1.0, c.hz);

        for (const auto& [id, value] : c.settings)
            set (id, (float) paramDefinitions[(size_t) findParamRow (id)].defaultValue);
    }
}

TEST_F (SingingVoice, PitchWheelBendsTheSoundingNoteByTheBendRange)
{
    set ("pbrange", 12.0f);

    for (const auto& [wheel, hz] : { std::pair { 16383, 880.0 }, std::pair { 0, 220.0 } })
    {
        SCOPED_TRACE (wheel);
        const auto out = sing (Score().on (0.0, 69).wheel (0.5, wheel).off (1.2, 69).wheel (1.3, 8192), 1.5);
        expectPitch (out, 0.1, 0.45, 440.0);
        expectPitch (out, 0.6, 1.15, hz);
    }
}

// JUCE hands the wheel only to sounding voices: a wheel moved while all is silent must
// still set the pitch of the next note, and a re-centred wheel must leave it unbent.
TEST_F (SingingVoice, NextNoteStartsWithTheWheelAsItWasLeftWhileSilent)
{
    set ("pbrange", 12.0f);

    struct Case
    {
        const char* what;
        Score silentMoves;
        double hz;
    };
    std::vector<Case> cases;
    cases.push_back ({ "re-centred", Score().wheel (0.6, 8192), 440.0 });
    cases.push_back ({ "re-centred by controller 121", Score().cc (0.6, 121, 0), 440.0 });
    cases.push_back ({ "moved down", Score().wheel (0.6, 0), 220.0 });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The wheel goes up during a note, the note ends and its release dies away.
        auto score = Score().on (0.0, 69).wheel (0.1, 16383).off (0.3, 69).on (0.8, 69).off (1.6, 69);
        score.midi.addEvents (c.silentMoves.midi, 0, -1, 0);

        const auto out = sing (score, 1.7);
        expectPitch (out, 0.15, 0.3, 880.0);
        EXPECT_LT (pitch::peak (pitch::window (out, fs, 0.5, 0.29)), 1.0e-4) << "silent before the next note";
        expectPitch (out, 0.9, 1.6, c.hz);
    }
}

TEST_F (SingingVoice, GlideMovesFromStartToSusInTheGlideTime)
{
    const float oneSecond = (float) std::cbrt ((1.0 - 0.01) / 6.3); // "Time" for a 1 s glide

    struct Case
    {
        const char* what;
        float start, sus, time;
        std::vector<std::pair<double, double>> semitonesAt; // (seconds after note-on, offset)
    };
    const std::vector<Case> cases {
        { "up from -18 st", 0.25f, 0.5f, oneSecond, { { 0.25, -13.5 }, { 0.5, -9.0 }, { 0.75, -4.5 }, { 1.3, 0.0 } } },
        { "down from +18 st", 0.75f, 0.5f, oneSecond, { { 0.25, 13.5 }, { 0.5, 9.0 }, { 1.3, 0.0 } } },
        { "to +18 st", 0.5f, 0.75f, oneSecond, { { 0.5, 9.0 }, { 1.3, 18.0 } } },
        { "Time 0: at Sus at once", 0.0f, 0.75f, 0.0f, { { 0.03, 18.0 }, { 0.5, 18.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set ("ps1", c.start);
        set ("pe1", c.sus);
        set ("pt1", c.time);

        const auto out = sing (Score().on (0.0, 69).off (1.5, 69), 1.6);
        for (const auto& [t, offset] : c.semitonesAt)
        {
            const double expected = 440.0 * std::pow (2.0, offset / 12.0);
            const double hz = pitch::peakIn (pitch::around (out, fs, t, 0.04), fs, expected * 0.9, expected * 1.1);
            EXPECT_NEAR (pitch::semitones (hz, 440.0), offset, 0.2) << "at " << t << " s";
        }
    }
}

// Note 96 lies above the point where the glottal source becomes a pure sine, so its
// level follows from the gains alone.
TEST_F (SingingVoice, VelocitySensitivitySetsTheLevel)
{
    const int note = 96;

    for (const float velo : { 1.0f, 0.0f })
    {
        set ("velocity1", velo);
        for (const int velocity : { 127, 64, 20 })
        {
            SCOPED_TRACE (testing::Message() << "velo " << velo << ", velocity " << velocity);
            const auto out = sing (Score().on (0.0, note, velocity).off (0.6, note), 0.8);
            const double measured = pitch::amplitudeAt (pitch::window (out, fs, 0.1, 0.5), fs, noteHz (note));
            const double expected = velocityGain (velocity, velo) * keyScale (note) * outputPathGain (noteHz (note));
            EXPECT_NEAR (measured / expected, 1.0, 0.01) << measured << " against " << expected;
        }
    }
}

TEST_F (SingingVoice, VoiceCountLimitsTheNotesThatSound)
{
    const auto chord = { 84, 88, 91, 95 };
    auto chordOn = [&chord]
    {
        Score s;
        for (int n : chord)
            s.on (0.0, n);
        return s;
    };

    set ("voices", 2.0f);
    auto out = sing (chordOn(), 0.6);
    auto amplitudes = fundamentals (out, 0.1, 0.6, chord);
    const double loud = *std::max_element (amplitudes.begin(), amplitudes.end());
    EXPECT_EQ (countSounding (amplitudes, 0.05 * loud), 2);
    sing (Score().cc (0.0, 123, 0), 0.3);

    // Four voices take the chord; going down to two releases the last two.
    set ("voices", 4.0f);
    out = sing (chordOn(), 0.6);
    amplitudes = fundamentals (out, 0.1, 0.6, chord);
    EXPECT_EQ (countSounding (amplitudes, 0.05 * loud), 4);

    set ("voices", 2.0f);
    out = sing ({}, 0.6);
    amplitudes = fundamentals (out, 0.2, 0.6, chord);
    EXPECT_GT (amplitudes[0], 0.5 * loud);
    EXPECT_GT (amplitudes[1], 0.5 * loud);
    EXPECT_LT (amplitudes[2], 0.001 * loud);
    EXPECT_LT (amplitudes[3], 0.001 * loud);
}

TEST_F (SingingVoice, TopNoteIsSilent)
{
    set ("breathnoise", 1.0f);
    const auto top = sing (Score().on (0.0, 127).off (0.5, 127), 0.6);
    EXPECT_EQ (pitch::peak (pitch::window (top, fs, 0.0, 0.6)), 0.0f);

    const auto belowTop = sing (Score().on (0.0, 120).off (0.5, 120), 0.6);
    EXPECT_GT (pitch::rms (pitch::window (belowTop, fs, 0.1, 0.4)), 1.0e-3);
}

TEST_F (SingingVoice, SustainPedalHoldsReleasedNotesUntilItIsLifted)
{
    const int note = 72;
    const auto out = sing (Score().cc (0.0, 64, 127).on (0.05, note).off (0.2, note).cc (0.7, 64, 0), 1.0);

    const double held = pitch::amplitudeAt (pitch::window (out, fs, 0.1, 0.1), fs, noteHz (note));
    const double afterNoteOff = pitch::amplitudeAt (pitch::window (out, fs, 0.45, 0.2), fs, noteHz (note));
    EXPECT_NEAR (afterNoteOff / held, 1.0, 0.1);
    EXPECT_LT (pitch::peak (pitch::window (out, fs, 0.9, 0.1)), 1.0e-4);
}

TEST_F (SingingVoice, SostenutoHoldsOnlyTheNotesDownWhenItIsPressed)
{
    const int held = 72, later = 79;
    const auto out = sing (Score().on (0.05, held).cc (0.1, 66, 127).on (0.15, later)
                               .off (0.3, held).off (0.3, later).cc (0.7, 66, 0), 1.0);

    auto level = [&out] (int note, double from, double length)
    {
        return pitch::amplitudeAt (pitch::window (out, fs, from, length), fs, noteHz (note));
    };
    const double heldLevel = level (held, 0.15, 0.1);
    const double laterLevel = level (later, 0.18, 0.1);
    ASSERT_GT (laterLevel, 1.0e-3);

    EXPECT_NEAR (level (held, 0.45, 0.2) / heldLevel, 1.0, 0.1);
    EXPECT_LT (level (later, 0.45, 0.2), 0.001 * laterLevel);
    EXPECT_LT (pitch::peak (pitch::window (out, fs, 0.9, 0.1)), 1.0e-4);
}

// "Vibrato" v: a 6 Hz pitch swing of 2 % * v^2, plus a slow random wander of the same v.
TEST_F (SingingVoice, VibratoSwingsThePitchAtSixHertz)
{
    const double hop = 0.005;

    for (const float vibrato : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (vibrato);
        set ("rf1", vibrato);
        const auto out = sing (Score().on (0.0, 69).off (4.2, 69), 4.3);
        const auto hz = pitch::track (out, fs, 440.0, 0.06, 0.2, 4.2, hop, 0.02);

        const double depth = pitch::seriesAmplitude (hz, 1.0 / hop, 6.0) / 440.0;
        EXPECT_NEAR (depth, 0.02 * vibrato * vibrato, 0.25 * 0.02 * vibrato * vibrato);

        double strongest = 0.0, strongestHz = 0.0;
        for (double f = 3.0; f <= 12.0; f += 0.25)
            if (const double a = pitch::seriesAmplitude (hz, 1.0 / hop, f); a > strongest)
                strongest = a, strongestHz = f;
        EXPECT_NEAR (strongestHz, 6.0, 0.3);
    }
}

// The LFO starts half a cycle in at every note: at 1 Hz its value is -1 at 0.25 s and
// +1 at 0.75 s after the note-on.
TEST_F (SingingVoice, LfoRoutesToPitchTensenessAndGain)
{
    set ("lfowave", 0.25f);   // sine
    set ("lforate", 0.5f);    // 0.1 * 100^0.5 = 1 Hz

    {
        SCOPED_TRACE ("Pitch");
        set ("lfoend", 0.5f); // depth 0.2 * 0.5^3 = 2.5 %
        const auto out = sing (Score().on (0.0, 69).off (1.0, 69), 1.1);
        auto hzAt = [&out] (double t) { return pitch::peakIn (pitch::around (out, fs, t, 0.03), fs, 400.0, 480.0); };
        EXPECT_NEAR (hzAt (0.25) / 440.0, 0.975, 0.002);
        EXPECT_NEAR (hzAt (0.75) / 440.0, 1.025, 0.002);
        EXPECT_NEAR (hzAt (0.5) / 440.0, 1.0, 0.002);

        set ("lfowave", 0.0f); // "LFO off": the depth no longer applies
        const auto steady = sing (Score().on (0.0, 69).off (1.0, 69), 1.1);
        expectPitch (steady, 0.1, 1.0, 440.0);
        set ("lfowave", 0.25f);
        set ("lfoend", 0.0f);
    }
    {
        SCOPED_TRACE ("Gain");
        set ("lfovolume", 0.5f); // tremolo depth 0.25: gain * (1 - 0.25 * lfo)
        const int note = 96;
        const auto out = sing (Score().on (0.0, note).off (1.0, note), 1.1);
        auto levelAt = [&out, note] (double t) { return pitch::amplitudeAt (pitch::around (out, fs, t, 0.02), fs, noteHz (note)); };
        const double unmodulated = keyScale (note) * outputPathGain (noteHz (note));
        EXPECT_NEAR (levelAt (0.25) / unmodulated, 1.25, 0.01);
        EXPECT_NEAR (levelAt (0.75) / unmodulated, 0.75, 0.01);
        set ("lfovolume", 0.0f);
    }
    {
        SCOPED_TRACE ("Tight");
        set ("pw1", 0.0f);
        set ("lfoquantize", 1.0f); // tenseness 0 + 0.5 * (lfo + 1): lax at 0.25 s, tense at 0.75 s
        const int note = 57;
        const auto out = sing (Score().on (0.0, note).off (1.0, note), 1.1);
        auto upperHarmonics = [&out, note] (double t)
        {
            const auto w = pitch::around (out, fs, t, 0.08);
            double upper = 0.0;
            for (int k = 4; k <= 12; ++k)
                upper += std::pow (pitch::amplitudeAt (w, fs, k * noteHz (note)), 2.0);
            return upper / std::pow (pitch::amplitudeAt (w, fs, noteHz (note)), 2.0);
        };
        EXPECT_GT (10.0 * std::log10 (upperHarmonics (0.75) / upperHarmonics (0.25)), 10.0);
    }
}
