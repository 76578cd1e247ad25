#include "DisplayTestKit.h"

#include "engine/ParamDefinition.h"
#include "widgets/WaveView_Brenvale.h"

#include <algorithm>

using namespace displaytest;

namespace
{
    struct WaveViewTest : ::testing::Test
    {
        WaveViewTest()
        {
            view.setJitterSeed (12345);
            view.attachToParameters (processor.parameterState, ParamRow::pw1, ParamRow::blend1, ParamRow::md1);
        }

        // Curve for settings made through the parameters the view is bound to.
        std::vector<float> curveFor (float tight, float blend, float octaveDown)
        {
            setPlainParameter (processor, "pw1", tight);
            setPlainParameter (processor, "blend1", blend);
            setPlainParameter (processor, "md1", octaveDown);
            return view.renderCurve();
        }

        PlainSynthAudioProcessor processor;
        quillmoor::WaveView_Brenvale view;
        Stage stage { view, { 18, 102, 192, 36 } };
    };

    float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float d = 0.0f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    }
}

TEST_F (WaveViewTest, AttachmentsDeliverTheParametersAtOnce)
{
    setPlainParameter (processor, "pw1", 1.0f);
    EXPECT_FLOAT_EQ (view.getTightness(), 0.98f);

    // A second view bound later starts from the current values without any change.
    quillmoor::WaveView_Brenvale late;
    late.attachToParameters (processor.parameterState, ParamRow::pw1, ParamRow::blend1, ParamRow::md1);
    EXPECT_FLOAT_EQ (late.getTightness(), 0.98f);
}

TEST_F (WaveViewTest, GlottalPeriodIsSixteenPixelsAndEightvaDownDoublesIt)
{
    // 128 samples per period, drawn every 8th sample; an octave down 256.
    const auto normal = curveFor (1.0f, 0.0f, 0.0f);
    ASSERT_EQ (normal.size(), 192u);
    EXPECT_EQ (bestLag (normal, 6, 40, 80, 144), 16);
    EXPECT_GT (correlationAtLag (normal, 16, 80, 144), 0.99);

    const auto lowered = curveFor (1.0f, 0.0f, 1.0f);
    ASSERT_EQ (lowered.size(), 192u);
    EXPECT_EQ (bestLag (lowered, 6, 60, 0, 144), 32);
    EXPECT_LT (correlationAtLag (lowered, 16, 0, 144), 0.5);
}

TEST_F (WaveViewTest, BlendMixesInAPulseTrainOfTwiceTheGlottalPeriod)
{
    const auto alone = curveFor (1.0f, 0.0f, 0.0f);
    const auto blended = curveFor (1.0f, 1.0f, 0.0f);

    // The glottal wave alone repeats every 16 pixels; the mix only every 32.
    EXPECT_GT (correlationAtLag (alone, 16, 80, 144), 0.99);
    EXPECT_LT (correlationAtLag (blended, 16, 80, 144), 0.9);
    EXPECT_GT (correlationAtLag (blended, 32, 80, 144), 0.98);
}

TEST_F (WaveViewTest, BlendUpToTheThresholdLeavesTheGlottalWaveUntouched)
{
    // The pulse train joins once 0.8 * blend exceeds 0.001.
    const auto alone = curveFor (0.6f, 0.0f, 0.0f);
    EXPECT_EQ (maxDifference (curveFor (0.6f, 0.00125f, 0.0f), alone), 0.0f);
    EXPECT_GT (maxDifference (curveFor (0.6f, 0.002f, 0.0f), alone), 1.0e-5f);
}

TEST_F (WaveViewTest, TightOneDrawsTheTenseShapeAndZeroTheLaxOne)
{
    // A tense glottis stays closed for a long part of each period (a flat stretch of the
    // flow derivative); a lax one hardly closes at all.
    const auto closedFraction = [] (const std::vector<float>& c)
    {
        std::vector<float> period (c.begin() + 112, c.begin() + 128);
        std::vector<float> sorted (period);
        std::nth_element (sorted.begin(), sorted.begin() + 8, sorted.end());
        const float median = sorted[8];
        return (double) std::count_if (period.begin(), period.end(), [median] (float v) { return std::abs (v - median) < 0.02f; })
               / (double) period.size();
    };
    EXPECT_GE (closedFraction (curveFor (1.0f, 0.0f, 0.0f)), 0.35);
    EXPECT_LE (closedFraction (curveFor (0.0f, 0.0f, 0.0f)), 0.15);
}

TEST_F (WaveViewTest, CurveIsNormalisedAndWrapsToTheStartOfTheBurst)
{
    const auto c = curveFor (0.0f, 0.0f, 0.0f);
    const auto [lo, hi] = std::minmax_element (c.begin(), c.end());
    EXPECT_GE (*lo, -1.0f);
    EXPECT_LE (*hi, 1.0f);
    // A smooth wave shows its normalised peak in the drawn samples.
    EXPECT_GT (std::max (-*lo, *hi), 0.95f);
    // The last quarter wraps to the faded-in start of the burst: quieter than the middle.
    const auto range = [&c] (size_t from, size_t to)
    {
        const auto [a, b] = std::minmax_element (c.begin() + (long) from, c.begin() + (long) to);
        return *b - *a;
    };
    EXPECT_LT (range (160, 176), 0.3f * range (112, 128));
}

TEST_F (WaveViewTest, NothingIsDrawnBelowWidthTwoOrAtZeroHeight)
{
    struct Case { int w, h; };
    for (const auto [w, h] : { Case { 1, 36 }, Case { 0, 36 }, Case { 192, 0 } })
    {
        view.setSize (w, h);
        EXPECT_EQ (view.renderCurve().empty(), w < 2) << w << "x" << h;

        juce::Image image (juce::Image::ARGB, 200, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            view.paint (g);
        }
        EXPECT_EQ (countPixelsNot (image, juce::Colours::transparentBlack, 0), 0) << w << "x" << h;
    }
}

TEST_F (WaveViewTest, SnapshotFadesTowardBothEndsInTheTextColour)
{
    setPlainParameter (processor, "pw1", 1.0f);
    const auto image = snapshot (view, 2.0f);
    guitest::keepSnapshot (image, "waveview-tight1");

    // Brightest in the middle of the width, nothing at the very edges.
    EXPECT_GT (brightest (image, image.getWidth() / 2).getBlue(), 120);
    EXPECT_LT (brightest (image, 1).getBlue(), 20);
    EXPECT_LT (brightest (image, image.getWidth() - 2).getBlue(), 20);

    // The hue is the look-and-feel's text colour (blue over black).
    const auto top = brightest (image);
    EXPECT_GT (top.getBlue(), 2 * top.getRed());
    EXPECT_GT (top.getBlue(), top.getGreen());

    setPlainParameter (processor, "md1", 1.0f);
    setPlainParameter (processor, "blend1", 0.7f);
    guitest::keepSnapshot (snapshot (view, 4.0f), "waveview-blend-8vadown");
}
