/*
 * Tests the display of the mid-band shelf against a processor's parameter state. Each test sets
 * gain, frequency and Q through set(), and the display picks them up through its attachment. The
 * test then reads the display's curve heights, where 50 is 0 dB and smaller is louder, turns them
 * into decibels and checks flatness, shape and Q. It also checks that the coefficients match the
 * processor's own filter, which grid lines survive narrow frames, and the colours of the painted
 * pixels.
 */
#include "DisplayTestKit.h"

#include "widgets/CFilters_Ctrls.h"

#include <algorithm>

using namespace displaytest;

namespace
{
    // Outer size of the display; the snapshot test takes 2 pixels off each side for the inner
    // frame, leaving 50 x 20.
    constexpr int width = 54, height = 24;

    struct MidEqDisplayTest : ::testing::Test
    {
        // Without this attachment, set() would change the parameters but not the curve.
        MidEqDisplayTest() { display.attachToParameters (processor.parameterState); }

        void set (float db, float hz, float q)
        {
            setPlainParameter (processor, "mideq", db);
            setPlainParameter (processor, "midhz", hz);
            setPlainParameter (processor, "midq", q);
        }

        // Heights back in decibels (0 = +18 dB, 50 = 0 dB, 100 = -18 dB).
        std::vector<double> curveDb() const
        {
            std::vector<double> db;
            for (float y : display.getCurveHeights())
                db.push_back ((100.0 - y) * 36.0 / 100.0 - 18.0);
            return db;
        }

        // Largest jump in dB between neighbouring curve points, which stands in for the slope. It
        // stays 0 for fewer than two points.
        static double steepest (const std::vector<double>& db)
        {
            double s = 0.0;
            for (size_t i = 1; i < db.size(); ++i)
                s = std::max (s, std::abs (db[i] - db[i - 1]));
            return s;
        }

        PlainSynthAudioProcessor processor;
        quillmoor::CFilters_Ctrls display;
        Stage stage { display, { 0, 255, width, height } };
    };
}

TEST_F (MidEqDisplayTest, ZeroDecibelsIsFlatOnTheMiddleLine)
{
    set (0.0f, 2900.0f, 1.0f);
    // Every point must sit on 50 to within 1e-3, not just on average.
    for (float y : display.getCurveHeights())
        EXPECT_NEAR (y, 50.0f, 1.0e-3f);
}

TEST_F (MidEqDisplayTest, TwelveDecibelsAtTheDefaultFrequencyRisesTowardTwelveOnTheRight)
{
    set (12.0f, 2900.0f, 0.4f);
    const auto db = curveDb();
    EXPECT_NEAR (db.front(), 0.0, 0.1);  // 40 Hz
    EXPECT_NEAR (db.back(), 12.0, 0.5);  // 16 kHz
    // Half the boost around the shelf frequency, rising all the way (Q 0.4 does not ring).
    const auto at2900 = (size_t) std::lround (std::log (2900.0 / 40.0) / std::log (400.0) * 99.0);
    EXPECT_NEAR (db[at2900], 6.0, 1.0);
    // Non-decreasing from left to right, with 1e-6 slack for rounding.
    for (size_t i = 1; i < db.size(); ++i)
        EXPECT_GE (db[i], db[i - 1] - 1.0e-6) << i;
}

TEST_F (MidEqDisplayTest, QChangesTheSlopeAroundTheShelfFrequency)
{
    set (12.0f, 1000.0f, 0.4f);
    const auto gentle = curveDb();
    set (12.0f, 1000.0f, 2.0f);
    const auto steep = curveDb();

    // Q 2 must have a steepest step at least one and a half times that of Q 0.4 at the same gain
    // and frequency.
    EXPECT_GT (steepest (steep), 1.5 * steepest (gentle));
    // A high Q dips below 0 dB before the shelf and overshoots the boost after it.
    EXPECT_LT (*std::min_element (steep.begin(), steep.end()), -0.5);
    EXPECT_GT (*std::max_element (steep.begin(), steep.end()), 12.5);
    EXPECT_GT (*std::min_element (gentle.begin(), gentle.end()), -0.01);
    EXPECT_LT (*std::max_element (gentle.begin(), gentle.end()), 12.01);
}

TEST_F (MidEqDisplayTest, CurveMatchesTheProcessorsOwnFilterAt48kHz)
{
    // The processor only designs its filter once it has a sample rate. The display's filter is
    // compared with it at 48 kHz.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    struct Case { float db, hz, q; };
    for (const auto [db, hz, q] : { Case { 12.0f, 2900.0f, 0.4f }, Case { -7.5f, 1234.0f, 1.3f },
                                    Case { 4.2f, 220.0f, 2.0f }, Case { -12.0f, 8000.0f, 0.7f } })
    {
        set (db, hz, q);
        // The processor designs the next block's shelf at the end of each filtered block.
        block.clear();
        // The block is cleared so that the filter runs on silence; only the coefficients it leaves
        // behind matter here.
        processor.processBlock (block, midi);

        const auto& mine = *display.getFilter().coefficients;
        const auto& theirs = *processor.midEqFilter.coefficients;
        // Exact equality, not nearness: the display must design the very same filter as the
        // processor.
        ASSERT_EQ (mine.coefficients.size(), theirs.coefficients.size());
        for (int i = 0; i < mine.coefficients.size(); ++i)
            EXPECT_EQ (mine.coefficients[i], theirs.coefficients[i]) << db << " dB " << hz << " Hz";

        const auto heights = display.getCurveHeights();
        for (int i = 0; i < quillmoor::CFilters_Ctrls::numPoints; ++i)
        {
            const double m = theirs.getMagnitudeForFrequency (quillmoor::CFilters_Ctrls::pointFrequency (i), 48000.0);
            // Magnitude to height. A magnitude of 1 gives 100 - 18 * 100 / 36 = 50, and +12 dB
            // gives 100 - 30 * 2.78 = 16.7.
            const double y = 100.0 - (20.0 * std::log10 (m) + 18.0) * 100.0 / 36.0;
            EXPECT_NEAR (heights[(size_t) i], y, 1.0e-3) << db << " dB " << hz << " Hz at point " << i;
        }
    }
}

TEST_F (MidEqDisplayTest, GridLinesOutsideTheFrameAreLeftOut)
{
    struct Case { int innerWidth; bool at100, at1k, at10k; };
    for (const auto& c : { Case { 50, true, true, true }, Case { 15, true, true, true }, Case { 14, false, true, true },
                           Case { 5, false, true, true }, Case { 4, false, false, true }, Case { 3, false, false, false },
                           Case { 2, false, false, false } })
    {
        // A negative position means the line is left out. On the (w - 1) * log(f / 40) / log(400)
        // scale checked below, 100 Hz lies at 2.14 for width 15 and 1.99 for 14. 1 kHz lies at
        // 2.15 for 5 and 1.61 for 4, and 10 kHz at 2.76 for 4 and 1.84 for 3. Each flip in the
        // table falls where the position crosses 2.
        EXPECT_EQ (quillmoor::CFilters_Ctrls::gridLinePosition (100.0f, c.innerWidth) >= 0.0f, c.at100) << c.innerWidth;
        EXPECT_EQ (quillmoor::CFilters_Ctrls::gridLinePosition (1000.0f, c.innerWidth) >= 0.0f, c.at1k) << c.innerWidth;
        EXPECT_EQ (quillmoor::CFilters_Ctrls::gridLinePosition (10000.0f, c.innerWidth) >= 0.0f, c.at10k) << c.innerWidth;
    }
    // 1 kHz sits 0.537 of the way along the axis.
    EXPECT_NEAR (quillmoor::CFilters_Ctrls::gridLinePosition (1000.0f, 50), 49.0f * std::log (25.0f) / std::log (400.0f), 1.0e-4f);
}

TEST_F (MidEqDisplayTest, WidthsOfFiveOrLessDrawNothing)
{
    for (const int w : { 5, 4, 6 })
    {
        display.setSize (w, height);
        // The image is wider than any tested display and starts transparent, so any drawn pixel
        // shows up. Widths 4 and 5 must leave it untouched, while 6 must draw something.
        juce::Image image (juce::Image::ARGB, 20, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            display.paint (g);
        }
        EXPECT_EQ (countPixelsNot (image, juce::Colours::transparentBlack, 0) == 0, w <= 5) << w;
    }
}

TEST_F (MidEqDisplayTest, SnapshotDrawsCurveFrameAndGridInTheirColours)
{
    set (12.0f, 2900.0f, 0.7f);
    // Drawn at four times the size, so pixel() scales the logical coordinates it is given.
    const float scale = 4.0f;
    const auto image = snapshot (display, scale);
    guitest::keepSnapshot (image, "mideq-12db");

    const int W = width - 4, H = height - 4;
    const auto pixel = [&] (float x, float y) { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); };
    const auto blueish = [] (juce::Colour c) { return c.getBlue() > 80 && c.getBlue() > 2 * c.getRed(); };
    const auto reddish = [] (juce::Colour c) { return c.getRed() > 80 && c.getRed() > 2 * c.getBlue(); };

    // The curve at 0 dB on the left (its upper half, clear of the thinner 0 dB line) and
    // 12 dB up on the right (2/3 of the way up the box).
    EXPECT_TRUE (blueish (pixel (3.0f, 2.0f + 0.5f * H - 0.4f))) << pixel (3.0f, 2.0f + 0.5f * H - 0.4f).toString();
    // 12 dB is height 100 - 30 * 100 / 36 = 16.7, so the curve's right end lies 2 + 20 * 0.167 =
    // 5.3 pixels down.
    const float rightY = 2.0f + H * (100.0f - 30.0f * 100.0f / 36.0f) / 100.0f;
    EXPECT_TRUE (blueish (pixel (2.0f + W - 1.0f, rightY))) << pixel (2.0f + W - 1.0f, rightY).toString();
    // The 1 kHz grid line in the slider thumb colour, brightened, away from the curve.
    const float x1k = 2.0f + quillmoor::CFilters_Ctrls::gridLinePosition (1000.0f, W);
    EXPECT_TRUE (reddish (pixel (x1k, 2.0f + 0.2f * H))) << pixel (x1k, 2.0f + 0.2f * H).toString();
    // No curve and no grid between the frame and the 100 Hz line, left of where the caption starts.
    const float x100 = 2.0f + quillmoor::CFilters_Ctrls::gridLinePosition (100.0f, W);
    // The 100 Hz line sits at 2 + 49 * 0.153 = 9.5. The sample at the midpoint, about 5.7, must be
    // dark.
    EXPECT_LT (pixel (0.5f * (2.0f + x100), 2.0f + 0.2f * H).getBrightness(), 0.1f);
}
