// Normalised values that are not finite numbers (NaN, +inf, -inf), sent by a host through the
// edit controller and through the audio processor's parameter changes, to our parameters, the
// wrapper's bypass and its MIDI controller parameters. No parameter takes one, the saved state
// stays as it was (no "nan" or "inf" in it), and the instance keeps singing.
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

using namespace Steinberg;

namespace
{
const std::pair<const char*, double> badValues[] = {
    { "NaN", std::numeric_limits<double>::quiet_NaN() },
    { "+inf", std::numeric_limits<double>::infinity() },
    { "-inf", -std::numeric_limits<double>::infinity() },
};

class NonFiniteValues : public ::testing::Test
{
protected:
    DirectVst3Host host;
    std::vector<Vst::ParamID> targets; // ours, the bypass, MIDI controller parameters
    std::vector<char> stateBefore;
    std::vector<Vst::ParamValue> valuesBefore;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (direct::start (host));

        for (const auto& def : paramDefinitions)
        {
            const auto id = host.findParameter (def.id);
            ASSERT_TRUE (id.has_value()) << def.id;
            targets.push_back (*id);
        }

        const auto bypass = host.bypassParameter();
        ASSERT_TRUE (bypass.has_value());
        targets.push_back (*bypass);

        for (auto [channel, controller] : { std::pair<int16, int16> { 0, 1 }, { 0, 7 }, { 15, 127 },
                                            { 3, Vst::kAfterTouch }, { 3, Vst::kPitchBend } })
        {
            const auto id = host.midiControllerParameter (channel, controller);
            ASSERT_TRUE (id.has_value());
            targets.push_back (*id);
        }

        // Past the instance's first (silenced) blocks.
        for (int i = 0; i < 4; ++i)
            host.process (512);

        stateBefore = host.getState();
        ASSERT_FALSE (stateBefore.empty());
        ASSERT_EQ (host.getState(), stateBefore) << "the state is not stable by itself";
        valuesBefore = controllerValues();
    }

    // What the controller shows for every parameter it has.
    std::vector<Vst::ParamValue> controllerValues()
    {
        std::vector<Vst::ParamValue> values;
        for (const auto& info : host.parameters())
            values.push_back (host.getParamNormalized (info.id));
        return values;
    }

    void expectNothingChanged (const std::string& label)
    {
        const auto values = controllerValues();
        EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); })) << label;
        EXPECT_EQ (values, valuesBefore) << label;

        const auto state = host.getState();
        EXPECT_EQ (state, stateBefore) << label;

        std::string text (state.begin(), state.end());
        std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        for (const char* written : { "\"nan\"", "\"inf\"", "\"-inf\"" })
            EXPECT_EQ (text.find (written), std::string::npos) << label << ": " << written << " in the saved state";
    }
};
}

TEST_F (NonFiniteValues, ThroughTheControllerNoParameterTakesThem)
{
    for (const auto& [name, value] : badValues)
    {
        for (const auto id : targets)
            host.setParamNormalized (id, value);

        expectNothingChanged (name);
    }

    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
}

TEST_F (NonFiniteValues, ThroughTheProcessorNoParameterTakesThem)
{
    for (const auto& [name, value] : badValues)
    {
        Vst3ParameterChanges changes;
        for (const auto id : targets)
            changes.add (id, value, 0).add (id, value, 100);

        ASSERT_EQ (host.process (512, &changes), kResultOk);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (direct::finiteAndClipped (host.output (ch))) << name;

        auto& reported = host.outputChanges();
        for (int32 q = 0; q < reported.getParameterCount(); ++q)
        {
            auto* queue = reported.getParameterData (q);
            for (int32 p = 0; p < queue->getPointCount(); ++p)
            {
                int32 offset = 0;
                Vst::ParamValue reportedValue = 0.0;
                queue->getPoint (p, offset, reportedValue);
                EXPECT_TRUE (std::isfinite (reportedValue)) << name << ": reported for parameter " << queue->getParameterId();
            }
        }

        expectNothingChanged (name);
    }

    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
}

// A bad point after a good one in the same block: the good one is the value.
TEST_F (NonFiniteValues, TheLastFiniteValueOfABlockCounts)
{
    const auto watched = host.findParameter ("pw1");
    ASSERT_TRUE (watched.has_value());
    // pw1 runs from 0 to 1: its saved value is its normalised value.
    auto current = host.getParamNormalized (*watched);

    for (const auto& [name, value] : badValues)
    {
        const auto wanted = current < 0.5 ? 0.75 : 0.25;
        Vst3ParameterChanges changes;
        changes.add (*watched, wanted, 0).add (*watched, value, 200);
        ASSERT_EQ (host.process (512, &changes), kResultOk);

        EXPECT_NEAR (direct::savedValue (host.getState(), "pw1").value_or (-1.0), wanted, 1.0e-6) << name;
        current = wanted;
    }
}
