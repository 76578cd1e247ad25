/*
 * Checks the envelope curve widget both as sampled data and as painted pixels. The fixture sets
 * every parameter to its default, then binds one display to the amplitude envelope (with no loop
 * row) and one to the auxiliary envelope with its loop switch, and places each on a Stage. Tests
 * change plain parameters and read the curve, release index, last index and path straight
 * afterwards, with no message-loop turn in between. Pixel checks render through snapshot and count
 * pixels near a colour: loop label colours, the grey of an inactive curve, and partial repaints.
 */
#include "DisplayTestKit.h"

#include "engine/ParamDefinition.h"
#include "widgets/CEnvDisplay_ADSR_loop.h"

#include <algorithm>

using namespace displaytest;

namespace
{
    // The two loop label colours: green-yellow for rates below 20 Hz, orange-red from 20 Hz up.
    const juce::Colour greenYellow (0xffadff2f), orangeRed (0xffff4500);

    // Both envelope curves of the window, bound as the main window binds them.
    struct EnvelopeDisplayTest : ::testing::Test
    {
        // Defaults are set before binding, so both curves start from known knob values whatever an
        // earlier test left.
        EnvelopeDisplayTest()
        {
            for (const auto& def : paramDefinitions)
                setPlainParameter (processor, def.id, (float) def.defaultValue);
            // -1 stands in the loop row, so the amplitude display has no loop parameter to follow.
            amplitude.attachToParameters (processor.parameterState, ParamRow::attack1, ParamRow::decay1,
                                          ParamRow::sustain1, ParamRow::release1, -1);
            aux.attachToParameters (processor.parameterState, ParamRow::attack2, ParamRow::decay2,
                                    ParamRow::sustain2, ParamRow::release2, ParamRow::loop2);
        }

        // loop2 is set last, so the loop is switched on with its attack and decay already in
        // place; the loop rate is 1 / (attack + decay).
        void setAuxLoop (float attack, float decay)
        {
            setPlainParameter (processor, "attack2", attack);
            setPlainParameter (processor, "decay2", decay);
            setPlainParameter (processor, "loop2", 1.0f);
        }

        // Steps at which the curve turns from rising to falling.
        static std::vector<int> peaks (const std::vector<float>& c)
        {
            std::vector<int> at;
            for (size_t j = 1; j + 1 < c.size(); ++j)
                if (c[j] >= c[j - 1] && c[j] > c[j + 1])
                    at.push_back ((int) j);
            return at;
        }

        // x is compared within 1e-3 because it is derived from a division, while y is compared
        // exactly since the marker edges sit at 0 and 100.
        static bool hasPoint (const juce::Path& path, float x, float y)
        {
            const auto points = pathPoints (path);
            return std::any_of (points.begin(), points.end(), [x, y] (auto p) { return std::abs (p.x - x) < 1.0e-3f && p.y == y; });
        }

        // Pixels within a tolerance of a colour.
        static int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 40)
        {
            return image.getWidth() * image.getHeight() - countPixelsNot (image, colour, tolerance);
        }

        PlainSynthAudioProcessor processor;
        quillmoor::CEnvDisplay_ADSR_loop amplitude, aux;
        // Each display is laid out at the size it has in the window, so the drawn widths match
        // what a user sees.
        Stage amplitudeStage { amplitude, { 246, 108, 168, 24 } };
        Stage auxStage { aux, { 21, 210, 48, 27 } };
    };
}

TEST_F (EnvelopeDisplayTest, SustainIsDrawnFromOnePercentUpAndMarkedWhereTheReleaseStarts)
{
    // Knob ranges of 4 + 4 + 8 s at 600 steps a second plus 20 to spare.
    ASSERT_EQ (amplitude.getStepsPerSecond(), 600);

    struct Case { float knob, drawn; };
    // Sustain is clamped for drawing to [0.01, 0.99]: a knob at 0 is drawn at 0.01, 1 at 0.99, and
    // 0.5 unchanged.
    for (const auto [knob, drawn] : { Case { 0.0f, 0.01f }, Case { 0.5f, 0.5f }, Case { 1.0f, 0.99f } })
    {
        setPlainParameter (processor, "sustain1", knob);
        const auto curve = amplitude.getCurve();
        const int release = amplitude.getReleaseIndex();
        const int last = amplitude.getLastIndex();

        // Attack 0.01 s and decay 0.5 s reach the sustain level well before the end.
        EXPECT_LT (release, 600) << knob;
        // The curve value at the release index is the drawn sustain level, within 2e-4.
        EXPECT_NEAR (curve[(size_t) release], drawn, 2.0e-4f) << knob;
        EXPECT_FLOAT_EQ (curve.back(), 0.0f) << knob;
        EXPECT_FALSE (amplitude.isLooping());

        const auto path = amplitude.getPath();
        // The release marker is a band whose edges lie last/45 steps either side of the release
        // index, each reaching both the top (0) and the bottom (100) of the path.
        const float half = (float) last / 45.0f;
        for (const float edge : { 0.0f, 100.0f })
        {
            EXPECT_TRUE (hasPoint (path, (float) release - half, edge)) << knob;
            EXPECT_TRUE (hasPoint (path, (float) release + half, edge)) << knob;
        }
    }
    // Keeps a 4x image of the last case (sustain knob at 1) for inspection.
    guitest::keepSnapshot (snapshot (amplitude, 4.0f), "envelope-amplitude");
}

TEST_F (EnvelopeDisplayTest, ReleaseIsDrawnAtSixTenthsOfItsTime)
{
    // Full sustain makes the release start from the top, so its length alone sets where the curve
    // ends.
    setPlainParameter (processor, "sustain1", 1.0f);
    struct Case { float knob, seconds; };
    for (const auto [knob, seconds] : { Case { 8.0f, 4.8f }, Case { 1.0f, 0.6f } })
    {
        setPlainParameter (processor, "release1", knob);
        // Release steps divided by 600 steps a second give seconds: a knob of 8 should span about
        // 4.8 s, or 2880 steps, within 3 %.
        const float drawn = (float) (amplitude.getLastIndex() - amplitude.getReleaseIndex()) / 600.0f;
        // The release reaches silence at about its set time (the target-ratio law crosses
        // the idle threshold a little early).
        EXPECT_NEAR (drawn, seconds, 0.03f * seconds) << knob;
    }
}

TEST_F (EnvelopeDisplayTest, FastLoopsAreDrawnWithTwelveHundredthsStagesAndLabelledWithTheirRate)
{
    // 0.05 s + 0.05 s gives 1 / 0.1 = 10 Hz.
    setAuxLoop (0.05f, 0.05f);
    ASSERT_TRUE (aux.isLooping());
    EXPECT_EQ (aux.getLoopLabel(), "10.0 Hz");
    EXPECT_EQ (aux.getLoopLabelColour(), greenYellow);

    // The loop runs up to the release point and stops there, its release not drawn.
    EXPECT_EQ (aux.getLastIndex(), 8680);
    const auto fast = aux.getCurve();
    const auto fastPeaks = peaks (fast);
    ASSERT_GE (fastPeaks.size(), 20u);
    // Every gap between neighbouring peaks matches the first gap within one step, so the loop
    // repeats evenly up to the release point.
    for (size_t i = 2; i < fastPeaks.size(); ++i)
        EXPECT_NEAR (fastPeaks[i] - fastPeaks[i - 1], fastPeaks[1] - fastPeaks[0], 1) << i;

    // Below 0.2 s a loop is drawn exactly as 0.12 s + 0.12 s; above, with its own stages.
    setAuxLoop (0.12f, 0.12f);
    EXPECT_EQ (aux.getCurve(), fast);
    EXPECT_EQ (aux.getLoopLabel(), "4.2 Hz");
    // 0.15 s + 0.15 s is drawn as itself: 0.3 s is 180 steps a cycle, 36 more than 144, so the gap
    // beats the fast one by more than 20 steps.
    setAuxLoop (0.15f, 0.15f);
    const auto slowPeaks = peaks (aux.getCurve());
    ASSERT_GE (slowPeaks.size(), 3u);
    EXPECT_GT (slowPeaks[2] - slowPeaks[1], fastPeaks[2] - fastPeaks[1] + 20);
}

TEST_F (EnvelopeDisplayTest, LoopLabelTurnsOrangeRedFromTwentyHertz)
{
    // text is the rate 1 / (attack + decay): 0.06 s gives 16.7 Hz, 0.04 s gives 25.0 Hz, and 0.004
    // + 0.006 = 0.01 s gives 100.0 Hz.
    struct Case { float attack, decay; const char* text; juce::Colour colour, other; };
    for (const auto& c : { Case { 0.05f, 0.05f, "10.0 Hz", greenYellow, orangeRed },
                           Case { 0.03f, 0.03f, "16.7 Hz", greenYellow, orangeRed },
                           Case { 0.02f, 0.02f, "25.0 Hz", orangeRed, greenYellow },
                           Case { 0.004f, 0.006f, "100.0 Hz", orangeRed, greenYellow } })
    {
        setAuxLoop (c.attack, c.decay);
        EXPECT_EQ (aux.getLoopLabel(), c.text);
        EXPECT_EQ (aux.getLoopLabelColour(), c.colour) << c.text;

        const auto image = snapshot (aux, 4.0f);
        guitest::keepSnapshot (image, juce::String ("envelope-loop-") + c.text);
        EXPECT_GT (pixelsNear (image, c.colour), 20) << c.text;
        // No pixel near the other label colour may appear, so the label is drawn in exactly one of
        // the two colours.
        EXPECT_EQ (pixelsNear (image, c.other), 0) << c.text;
    }
}

TEST_F (EnvelopeDisplayTest, AmplitudeCurveNeverLoops)
{
    // loop2 is the aux display's loop row only; the amplitude display, bound with -1, must ignore
    // it.
    setPlainParameter (processor, "loop2", 1.0f);
    EXPECT_TRUE (aux.isLooping());
    EXPECT_FALSE (amplitude.isLooping());
    EXPECT_LT (amplitude.getReleaseIndex(), amplitude.getLastIndex());
    // With no loop, no green-yellow label may be painted on the amplitude curve.
    EXPECT_EQ (pixelsNear (snapshot (amplitude), greenYellow), 0);

    setPlainParameter (processor, "loop2", 0.0f);
    EXPECT_FALSE (aux.isLooping());
}

TEST_F (EnvelopeDisplayTest, InactiveCurveIsGrey)
{
    const auto active = brightest (snapshot (aux, 4.0f));
    // The active curve is blue-dominant: blue more than twice red.
    EXPECT_GT (active.getBlue(), 2 * active.getRed());

    aux.setActive (false);
    const auto image = snapshot (aux, 4.0f);
    guitest::keepSnapshot (image, "envelope-aux-inactive");
    const auto grey = brightest (image);
    // Red above 40 rules out an all-black image passing as grey; equal channels within 2 make it
    // grey.
    EXPECT_GT (grey.getRed(), 40);
    EXPECT_NEAR (grey.getRed(), grey.getBlue(), 2);
    EXPECT_NEAR (grey.getGreen(), grey.getBlue(), 2);
}

TEST_F (EnvelopeDisplayTest, PartialRepaintDrawsTheSamePixelsAsAFullOne)
{
    // A repaint of the left half only (a popup closing over it) must not squeeze the curve.
    const auto full = snapshot (amplitude, 2.0f);
    // The image is cleared, filled black and scaled by 2 as snapshot (amplitude, 2.0f) is, so the
    // clip region is the only difference from the full render.
    juce::Image part (juce::Image::ARGB, full.getWidth(), full.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (part);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.reduceClipRegion (0, 0, amplitude.getWidth() / 2, amplitude.getHeight());
        amplitude.paintEntireComponent (g, true);
    }
    // The column at the clip's edge is blended a step differently.
    EXPECT_EQ (countDifferences (full, part, 3, full.getWidth() / 2 - 1), 0);
}
