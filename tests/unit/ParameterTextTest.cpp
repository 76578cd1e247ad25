/*
 * Checks the text each parameter shows for a value and the value it reads back from text. Most
 * checks go through a real processor's parameter layout, so range, skew and snapping all take
 * part. Others call ParameterText's rules directly with values the framework would snap away
 * first. A last group checks the parameter table's ids, row order and skews. Each fixture test
 * builds its own processor. textFor normalises a plain value before asking for its text, the same
 * round trip a host makes.
 */
#include "engine/ParamDefinition.h"
#include "engine/ParameterText.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// One expected text: a parameter id, a value in the parameter's own units, and the exact text it
// must show, units and spacing included.
struct TextCase
{
    const char* id;
    // Plain, not 0..1; textFor normalises it with the parameter's own range.
    float value;
    const char* expected;
};

// The parameter of a fresh processor for an id: texts go through the real layout,
// so a wrong rule, range or snapping shows up here.
class ParameterTextTest : public ::testing::Test
{
protected:
    // A member, so each test starts from a fresh processor and no values carry over between tests.
    PlainSynthAudioProcessor processor;

    // Looks the parameter up by id in the processor's parameter state.
    juce::RangedAudioParameter* param (const char* id) { return processor.parameterState.getParameter (id); }

    juce::String textFor (const char* id, float plain)
    {
        auto* p = param (id);
        // Normalising first lets the range, skew and snapping act before getText, so a wrong range
        // shows up as a wrong text.
        return p->getText (p->convertTo0to1 (plain), 0);
    }
};
}

// Values at each range end and next to rounding steps, where one wrong rule or range changes the
// text.
TEST_F (ParameterTextTest, ValueToTextAtEdgesAndRoundingBoundaries)
{
    // ps1 spans -36..+36 semitones over 0..1, so 0.25 gives -18. The 2pw1 case at -0.001 shows the
    // minus sign survives rounding to two places. For tunings, 1 is "off" and 4 and 5 name
    // intervals rather than cent offsets.
    const TextCase cases[] = {
        { "ps1", 0.0f, "-36 st" }, { "ps1", 0.25f, "-18 st" }, { "ps1", 0.5f, "0 st" },
        { "ps1", 0.75f, "+18 st" }, { "ps1", 1.0f, "+36 st" }, { "pe1", 0.51f, "+1 st" },
        { "pt1", 0.0f, "10 ms" }, { "pt1", 0.25f, "108 ms" }, { "pt1", 0.5f, "798 ms" }, { "pt1", 1.0f, "6310 ms" },
        { "os", 0.5f, "0.5000000" },
        { "pw1", 0.5f, "0.50" }, { "2pw1", -0.001f, "-0.00" }, { "chaosrate", 20.0f, "20.00" },
        { "mstrlphz", 4000.0f, "4000 Hz:soft LP filter" },
        { "attack1", 0.004f, "4 ms" }, { "attack1", 0.01f, "10 ms" }, { "attack1", 4.0f, "4000 ms" },
        { "release2", 8.0f, "8000 ms" },
        { "sustain1", 0.0f, "0 lvl" }, { "sustain1", 0.5f, "50 lvl" }, { "sustain2", 1.0f, "100 lvl" },
        { "velocity1", 0.3f, "3" }, { "velocity2", 1.0f, "10" },
        { "volume1", 0.0f, "off" }, { "volume1", 0.5f, "-6.0 dB" }, { "volume1", 1.0f, "0.0 dB" },
        { "volume1", 2.0f, "6.0 dB" },
        { "bpfilter1", 0.0f, "off" }, { "bpfilter1", 0.25f, "1 [ao]" }, { "bpfilter1", 0.75f, "3 [ou]" },
        { "bpfilter1", 1.0f, "4 [ue]" },
        { "lfowave", 0.0f, "LFO off" }, { "lfowave", 0.25f, "sinus" }, { "lfowave", 0.5f, "triangle" },
        { "lfowave", 0.75f, "square" }, { "lfowave", 1.0f, "random" },
        { "lforate", 0.2f, "0.25 Hz" }, { "lforate", 0.0f, "0.10 Hz" }, { "lforate", 1.0f, "10.00 Hz" },
        { "varirate", 0.16f, "OFF" }, { "varirate", 4.0f, "4.0 Hz" },
        { "tunings", 1.0f, "off" }, { "tunings", 2.0f, "10 cents detune" }, { "tunings", 3.0f, "20 cents detune" },
        { "tunings", 4.0f, "fourth" }, { "tunings", 5.0f, "fifth" },
        { "wetmix", 1.0f, "Dry/Wet 50%" }, { "wetmix", 0.0f, "Dry/Wet 0%" }, { "mix", 1.0f, "Dry/Wet 100%" },
        { "mideq", 3.0f, "+3.0 dB" }, { "mideq", 0.0f, "0.0 dB" }, { "mideq", -12.0f, "-12.0 dB" },
        { "midhz", 2900.0f, "2.9K Hz" }, { "midhz", 8000.0f, "8.0K Hz" }, { "midhz", 1000.0f, "1000 Hz" },
        { "midhz", 220.0f, "220 Hz" },
        { "a4tune", -1.0f, "415.30 Hz" }, { "a4tune", 0.0f, "440.00 Hz" }, { "a4tune", 1.0f, "466.16 Hz" },
        { "voices", 4.0f, "4" }, { "md1", 1.0f, "1" }, { "freqnoise", 12.3f, "12.3" }, { "chaosmu", 0.5f, "0.500" },
    };

    // The id and value go into the failure message, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), juce::String (c.expected)) << c.id << " at " << c.value;
}

// These inputs reach the rules only by direct calls, because snapping moves them before the
// framework asks for text.
TEST_F (ParameterTextTest, RulesAtValuesTheFrameworkNeverPasses)
{
    // Direct calls: values that snapping normally hides.
    EXPECT_EQ (ParameterText::volumeToText (0.000001f, 0), "-100.0 dB");
    // 0.5 lies between 0.25 and 0.75, so it names choice 2. A value past 1 has no choice and gives
    // a single space.
    EXPECT_EQ (ParameterText::formantFilterToText (0.5f, 0), juce::String::fromUTF8 ("2 [\xc3\xa6]"));
    EXPECT_EQ (ParameterText::formantFilterToText (1.5f, 0), " ");
    EXPECT_EQ (ParameterText::lfoWaveToText (-0.1f, 0), "LFO off"); // trunc toward zero
    EXPECT_EQ (ParameterText::lfoWaveToText (2.0f, 0), " ");
    // With 72 semitones over 0..1, 1/144 is half a semitone, so this input sits exactly at +0.5
    // st.
    EXPECT_EQ (ParameterText::semitoneOffsetToText (0.5f + 1.0f / 144.0f, 0), "0 st"); // 0.5 halves to even
    EXPECT_EQ (ParameterText::tuningsToText (2.5f, 0), "10 cents detune");             // 2.5 halves to even
    // The helper keeps the sign of a small negative number that rounds to zero.
    EXPECT_EQ (ParameterText::fixed (-0.001, 2), "-0.00");
}

TEST_F (ParameterTextTest, A4TuneTextToValue)
{
    auto* p = param ("a4tune");
    const struct { const char* text; float expected; } cases[] = {
        { "466.16 Hz", 1.0f }, { "440", 0.0f }, { "  440.00 Hz", 0.0f }, { "415.30", -1.0f },
        { "880", 1.0f },        // 12 semitones, clamped
        { "0", 0.0f - 1.0f },   // -infinity, clamped to the lowest tuning
        { "1e30", 1.0f },
    };

    for (const auto& c : cases)
    {
        const float normalised = p->getValueForText (c.text);
        const float plain = p->convertFrom0to1 (normalised);
        // Checked before the value, so a NaN fails with its own message rather than inside
        // EXPECT_NEAR.
        EXPECT_FALSE (std::isnan (plain)) << c.text;
        EXPECT_NEAR (plain, c.expected, 1.0e-3f) << c.text;
    }

    // A negative frequency, or a text that is no number, names no tuning: the parameter keeps
    // its value (no number used to give the lowest tuning).
    p->setValueNotifyingHost (p->convertTo0to1 (0.5f));
    // Each rejected text must leave the 0.5 set just before. Neither range end counts as a
    // rejection.
    for (const auto* text : { "-440", "-0.5 Hz", "", " ", "abc", "Hz 440", "-", ".", "+.Hz" })
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (text)), 0.5f, 1.0e-4f) << "'" << text << "'";
    // A number after blanks, a sign or a leading point is read.
    EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (" +440.")), 0.0f, 1.0e-4f);
}

// Rows without their own text reader go through the framework's parsing. Out-of-range numbers end
// at the row's limit, as 1e9 voices gives 10 and 99999 Hz gives 8000. mideq 3.04 snaps to 3.0.
// Empty, non-numeric or negative voices text ends at 2.
TEST_F (ParameterTextTest, OtherRowsReadTextThroughTheFramework)
{
    const struct { const char* id; const char* text; float expected; } cases[] = {
        { "voices", "7", 7.0f }, { "voices", "", 2.0f }, { "voices", "letters", 2.0f }, { "voices", "-5", 2.0f },
        { "voices", "1e9", 10.0f }, { "mideq", "3.04", 3.0f }, { "midhz", "99999", 8000.0f },
    };
    for (const auto& c : cases)
    {
        auto* p = param (c.id);
        const float plain = p->convertFrom0to1 (p->getValueForText (c.text));
        EXPECT_FALSE (std::isnan (plain)) << c.id << " '" << c.text << "'";
        EXPECT_NEAR (plain, c.expected, 1.0e-3f) << c.id << " '" << c.text << "'";
    }
}

// Pins the table: one group, ids under 16 characters, non-empty ranges, unique ids, 70 rows with
// fixed ids at rows 0, 45 and 69, and findParamRow returning -1 for an unknown id.
TEST (ParameterTable, RowsIdsRangesAndSkews)
{
    std::set<std::string> ids;
    for (const auto& def : paramDefinitions)
    {
        EXPECT_STREQ (def.group, "syn_com");
        EXPECT_LT (std::strlen (def.id), 16u);
        EXPECT_LT (def.minimum, def.maximum) << def.id;
        // The insert's second member is false when the id was already present.
        EXPECT_TRUE (ids.insert (def.id).second) << "duplicate id " << def.id;
    }
    EXPECT_EQ (ids.size(), 70u);
    EXPECT_STREQ (paramDefinitions[0].id, "ps1");
    EXPECT_STREQ (paramDefinitions[45].id, "physimouth");
    EXPECT_STREQ (paramDefinitions[69].id, "voices");
    EXPECT_EQ (findParamRow ("a4tune"), 67);
    EXPECT_EQ (findParamRow ("nope"), -1);

    // Only rows 3, 6 and 8 are skewed, by 0.6.
    for (int r = 0; r < numParams; ++r)
        EXPECT_DOUBLE_EQ (paramSkew (r), (r == 3 || r == 6 || r == 8) ? 0.6 : 1.0) << r;
}

// With a skew of 0.6, knob position x maps as x to the power 1/0.6 over the range. The middle of
// the os knob gives 0.5^1.667, about 0.315, not 0.5. pw1 is unskewed, so 0.3 stays 0.3.
TEST (ParameterLayout, SkewedRowsMapKnobPositionsByPower)
{
    PlainSynthAudioProcessor processor;
    auto* glide = processor.parameterState.getParameter ("os");
    EXPECT_NEAR (glide->convertFrom0to1 (0.5f), std::pow (0.5f, 1.0f / 0.6f), 1.0e-5f);
    auto* tight = processor.parameterState.getParameter ("pw1");
    EXPECT_NEAR (tight->convertFrom0to1 (0.3f), 0.3f, 1.0e-6f);
}
