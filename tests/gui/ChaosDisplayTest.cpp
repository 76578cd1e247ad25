/*
 * Tests the chaos LFO display against the processor's parameter state. curveFor sets chaostype and
 * chaosmu, polls them into the display and computes a 60-value curve. Type 1 must be a staircase
 * and type 0 a wander that is never held. Polling must report a repaint only after a change of at
 * least 0.01 since the last repaint, and never while the display is hidden or unbound. A 4x
 * snapshot checks the frame and centre-line colours.
 */
#include "DisplayTestKit.h"

#include "widgets/CLFODisplay.h"

#include <algorithm>

using namespace displaytest;

namespace
{
    // width is also the curve length, one value per pixel column.
    constexpr int width = 60, height = 24;

    struct ChaosDisplayTest : ::testing::Test
    {
        // Binding the parameter state is what lets pollParameters read values; the unbound display
        // in a later test has none.
        ChaosDisplayTest() { display.setParameterState (&processor.parameterState); }

        std::vector<float> curveFor (float type, float mu)
        {
            setPlainParameter (processor, "chaostype", type);
            setPlainParameter (processor, "chaosmu", mu);
            display.pollParameters();
            return display.computeCurve();
        }

        // Lengths of the runs of equal consecutive values.
        static std::vector<int> runs (const std::vector<float>& c)
        {
            // The first run covers c[0]; e.g. {0,0,1,1,1} gives {2,3}, and an empty curve still
            // gives {1}.
            std::vector<int> lengths { 1 };
            for (size_t x = 1; x < c.size(); ++x)
                if (c[x] == c[x - 1])
                    ++lengths.back();
                else
                    lengths.push_back (1);
            return lengths;
        }

        PlainSynthAudioProcessor processor;
        quillmoor::CLFODisplay display;
        // Uses display, which member order constructs first.
        Stage stage { display, { 582, 168, width, height } };
    };
}

TEST_F (ChaosDisplayTest, TypeOneIsAStaircaseOfAboutElevenSteps)
{
    for (const float mu : { 0.0f, 0.5f, 1.0f })
    {
        const auto c = curveFor (1.0f, mu);
        ASSERT_EQ (c.size(), (size_t) width);
        const auto lengths = runs (c);
        // Logistic-map values held for (int) (60 / 11 + 0.5) + 1 = 6 pixels each.
        EXPECT_GE (lengths.size(), 9u) << mu;
        EXPECT_LE (lengths.size(), 12u) << mu;
        // The first and last runs can be cut by the display's edges, so only inner runs must be
        // exactly 6; 60 / 6 = 10 steps, within the 9 to 12 accepted.
        for (size_t i = 1; i + 1 < lengths.size(); ++i)
            EXPECT_EQ (lengths[i], 6) << mu;
        for (float v : c)
        {
            EXPECT_GE (v, -1.0f);
            EXPECT_LE (v, 1.0f);
        }
    }
}

TEST_F (ChaosDisplayTest, TypeZeroIsAWanderThatIsNeverHeld)
{
    for (int example = 0; example < 5; ++example)
    {
        const auto c = curveFor (0.0f, 0.8791f);
        ASSERT_EQ (c.size(), (size_t) width);
        // Every pixel moves, except where the wander is clipped at the edge of its range.
        for (size_t x = 1; x < c.size(); ++x)
        {
            if (std::abs (c[x]) < 1.0f)
            {
                EXPECT_NE (c[x], c[x - 1]) << example << " at " << x;
            }
        }
        // The very first example already wanders: its speeds follow the current Mu.
        const auto [lo, hi] = std::minmax_element (c.begin() + 6, c.end());
        EXPECT_GT (*hi - *lo, 0.5f) << example;
    }
}

TEST_F (ChaosDisplayTest, RepaintsOnlyAfterAChangeOfAtLeastOneHundredth)
{
    setPlainParameter (processor, "chaosmu", 0.5f);
    setPlainParameter (processor, "chaostype", 0.5f);
    // The first tick always repaints, even with nothing changed since construction.
    EXPECT_TRUE (display.pollParameters());
    EXPECT_FALSE (display.pollParameters());

    struct Case { const char* id; float value; bool repaints; };
    // Each value is compared with the one at the last repaint, not the last poll. From 0.5, Mu
    // 0.505 and 0.509 differ by less than 0.01, while 0.511 differs by 0.011; so does type 0.52
    // against 0.5.
    for (const auto& c : { Case { "chaosmu", 0.505f, false }, Case { "chaosmu", 0.509f, false },
                           Case { "chaosmu", 0.511f, true }, Case { "chaostype", 0.505f, false },
                           Case { "chaostype", 0.52f, true }, Case { "chaosmu", 0.3f, true } })
    {
        setPlainParameter (processor, c.id, c.value);
        EXPECT_EQ (display.pollParameters(), c.repaints) << c.id << " " << c.value;
    }
    // getMu holds the value taken at the last repaint.
    EXPECT_FLOAT_EQ (display.getMu(), 0.3f);
}

TEST_F (ChaosDisplayTest, HiddenOrUnboundItDoesNotPoll)
{
    quillmoor::CLFODisplay unbound;
    Stage other { unbound, { 0, 0, width, height } };
    EXPECT_FALSE (unbound.pollParameters());

    display.setVisible (false);
    EXPECT_FALSE (display.pollParameters());
    display.setVisible (true);
    // The hidden poll did not count as the first tick, so the first visible poll still repaints.
    EXPECT_TRUE (display.pollParameters());
}

TEST_F (ChaosDisplayTest, SnapshotShowsFrameCentreLineAndCurveAtHalfAlpha)
{
    curveFor (1.0f, 0.8f);
    // At scale 4 the 60x24 display becomes 240x96 pixels, and the coordinates below are in that
    // scale.
    const auto image = snapshot (display, 4.0f);
    guitest::keepSnapshot (image, "chaos-type1");
    // Another repaint without a change shows the same example, not a new one.
    EXPECT_EQ (countDifferences (image, snapshot (display, 4.0f)), 0);

    // Frame and centre line in the text colour at alpha 0x80 over the black backdrop.
    const auto expected = juce::Colours::black.overlaidWith (Stage::textColour().withAlpha ((juce::uint8) 0x80));
    const auto near = [&expected] (juce::Colour c) { return guitest::channelDistance (c, expected) <= 3; };
    int centreMatches = 0;
    for (int x = 4; x < image.getWidth() - 4; ++x)
        centreMatches += near (image.getPixelAt (x, height * 2 + 1)) ? 1 : 0;
    EXPECT_GT (centreMatches, image.getWidth() / 2);
    // (120, 2) lies on the top frame and (1, 28) on the left frame.
    EXPECT_TRUE (near (image.getPixelAt (width * 2, 2))) << image.getPixelAt (width * 2, 2).toString();
    EXPECT_TRUE (near (image.getPixelAt (1, height * 2 - 20))) << image.getPixelAt (1, height * 2 - 20).toString();

    // The type 0 snapshot is only kept, with no pixel checks.
    curveFor (0.0f, 0.8f);
    guitest::keepSnapshot (snapshot (display, 4.0f), "chaos-type0");
}
