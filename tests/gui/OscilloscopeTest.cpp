#include "DisplayTestKit.h"

#include "engine/ParamDefinition.h"
#include "widgets/Oscilloscope.h"

#include <algorithm>
#include <functional>

using namespace displaytest;

namespace
{
    constexpr int width = 192, height = 36;

    struct OscilloscopeTest : ::testing::Test
    {
        OscilloscopeTest() { scope.setProcessor (&processor); }

        // Writes the processor's scope buffer as the audio thread would leave it.
        void fill (int samples, const std::function<float (int)>& sample, bool full = false)
        {
            const juce::ScopedLock sl (processor.scopeLock);
            processor.scopeBuffer.setSize (1, samples);
            for (int i = 0; i < samples; ++i)
                processor.scopeBuffer.setSample (0, i, sample (i));
            processor.scopeBufferFull.store (full);
        }

        // The trace's y values, one per pixel column.
        std::vector<float> traceYs()
        {
            std::vector<float> ys;
            for (const auto& p : pathPoints (scope.buildTrace (width, height)))
                ys.push_back (p.y);
            return ys;
        }

        static float yOf (float normalised) { return (height - 0.5f) + (normalised + 1.0f) * (0.5f - (height - 0.5f)) * 0.5f; }

        // A click with a mouse button, through the window as the windowing system delivers it.
        void click (juce::ModifierKeys::Flags button)
        {
            const juce::Point<float> centre (width * 0.5f, height * 0.5f);
            guitest::mouseEvent (scope, centre, {});
            guitest::mouseEvent (scope, centre, juce::ModifierKeys (button));
            guitest::mouseEvent (scope, centre, {});
        }

        PlainSynthAudioProcessor processor;
        quillmoor::Oscilloscope scope;
        Stage stage { scope, { 234, 102, width, height } };
    };

    // A sine of a period in samples whose first rising zero crossing lies at `start`
    // (a constant positive level before it).
    std::function<float (int)> sineFrom (int start, double period, float amplitude = 0.8f)
    {
        return [=] (int i)
        {
            if (i <= start)
                return i == start ? 0.0f : 0.3f * amplitude;
            return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * (i - start) / period);
        };
    }
}

TEST_F (OscilloscopeTest, TriggerBeyondTheSpanIsDrawnFromItsLastSampleAtBothRates)
{
    // 192 pixels span 382 samples in steps of 2; a trigger found beyond 381 starts at 381.
    for (const double rate : { 22050.0, 44100.0 })
    {
        const int samples = (int) (rate * 0.0625);
        fill (samples, sineFrom (500, 40.0));
        ASSERT_TRUE (scope.pollScope());
        EXPECT_EQ (scope.getTriggerIndex(), 500) << rate;
        EXPECT_EQ (scope.getDisplaySampleCount(), samples);

        const auto ys = traceYs();
        EXPECT_EQ (scope.getTriggerIndex(), 381) << rate;
        ASSERT_EQ (ys.size(), (size_t) width) << rate;

        // Normalised to the peak of samples 381..762, the sine's full amplitude.
        for (const int x : { 0, 59, 60, 100, 191 })
        {
            const int i = 381 + 2 * x;
            EXPECT_NEAR (ys[(size_t) x], yOf (sineFrom (500, 40.0) (i) / 0.8f), 1.0e-3f) << rate << " x " << x;
        }
    }
}

TEST_F (OscilloscopeTest, ShortBuffersKeepTriggerAndPeakWindowInsideTheBuffer)
{
    // 500 samples: the trace runs past the end and wraps to the start; 383 samples: the
    // 382-sample span is one whole buffer cycle (its plain remainder would be 0). The
    // trigger sits at 380; a lone full-scale sample lies where only the wrapped trace reads.
    struct Case { int samples, loneIndex; };
    for (const auto [samples, loneIndex] : { Case { 500, 101 }, Case { 383, 100 } })
    {
        fill (samples, [loneIndex = loneIndex] (int i)
        {
            if (i == loneIndex)
                return 1.0f;
            if (i < 380)
                return 0.1f;
            return i == 380 ? 0.0f : 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * (i - 380) / 50.0);
        });
        scope.pollScope();
        ASSERT_EQ (scope.getTriggerIndex(), 380) << samples;

        const auto ys = traceYs();
        ASSERT_EQ (ys.size(), (size_t) width) << samples;
        EXPECT_GE (scope.getTriggerIndex(), 0);

        // Every drawn sample lies inside the box, the lone sample on the top edge.
        const auto [lo, hi] = std::minmax_element (ys.begin(), ys.end());
        EXPECT_NEAR (*lo, 0.5f, 1.0e-4f) << samples;
        EXPECT_LE (*hi, height - 0.5f + 1.0e-4f) << samples;
    }
}

TEST_F (OscilloscopeTest, SilentBufferLiesOnTheCentreLine)
{
    // The processor's buffer is silent until the voices fill it: before the first
    // preparation and after one that resized it.
    for (const bool prepared : { false, true })
    {
        if (prepared)
            processor.prepareToPlay (22050.0, 512);
        ASSERT_TRUE (scope.pollScope());
        const auto ys = traceYs();
        ASSERT_EQ (ys.size(), (size_t) width);
        for (float y : ys)
            EXPECT_FLOAT_EQ (y, height * 0.5f) << prepared;
    }
}

TEST_F (OscilloscopeTest, NoRisingCrossingKeepsThePreviousTrigger)
{
    fill (2756, sineFrom (40, 64.0));
    scope.pollScope();
    ASSERT_EQ (scope.getTriggerIndex(), 40);

    fill (2756, [] (int i) { return 0.1f + 0.5f * (float) (i % 7) / 7.0f; });
    scope.pollScope();
    EXPECT_EQ (scope.getTriggerIndex(), 40);
    const auto ys = traceYs();
    ASSERT_FALSE (ys.empty());
    EXPECT_NEAR (ys[0], yOf ((0.1f + 0.5f * 5.0f / 7.0f) / (0.1f + 0.5f * 6.0f / 7.0f)), 1.0e-3f);
}

TEST_F (OscilloscopeTest, FullScaleAndQuietSignalsDrawTheSameTrace)
{
    fill (2756, sineFrom (10, 37.0, 1.0f));
    scope.pollScope();
    const auto loud = traceYs();

    fill (2756, sineFrom (10, 37.0, 0.01f));
    scope.pollScope();
    const auto quiet = traceYs();

    ASSERT_EQ (loud.size(), quiet.size());
    for (size_t x = 0; x < loud.size(); ++x)
        EXPECT_NEAR (loud[x], quiet[x], 1.0e-3f) << x;
    EXPECT_LT (*std::min_element (loud.begin(), loud.end()), 1.0f); // reaches the top
}

TEST_F (OscilloscopeTest, FreezeRepaintsOnlyOnFullBufferTicksUntilPressedAgain)
{
    fill (2756, sineFrom (10, 50.0));
    ASSERT_TRUE (scope.pollScope());

    click (juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (scope.isFrozen());
    EXPECT_FALSE (scope.pollScope());
    fill (2756, sineFrom (20, 50.0), true);
    EXPECT_TRUE (scope.pollScope());
    fill (2756, sineFrom (30, 50.0), false);
    EXPECT_FALSE (scope.pollScope());
    EXPECT_EQ (scope.getTriggerIndex(), 30); // the copy still runs while frozen

    click (juce::ModifierKeys::rightButtonModifier); // any button
    EXPECT_FALSE (scope.isFrozen());
    EXPECT_TRUE (scope.pollScope());
}

// A tick repaints when the samples or their trigger changed since the last drawing, not
// when the capture holds what was drawn (silence, or a stopped voice).
TEST_F (OscilloscopeTest, OnlyNewSamplesAreRepainted)
{
    struct Step { std::function<float (int)> samples; bool repaints; const char* what; };
    const Step steps[] {
        { [] (int) { return 0.0f; }, true, "the first silence" },
        { [] (int) { return 0.0f; }, false, "silence again" },
        { sineFrom (40, 64.0), true, "a sine" },
        { sineFrom (40, 64.0), false, "the same sine" },
        { sineFrom (41, 64.0), true, "the sine a sample later" },
        { [] (int i) { return i == 2000 ? 0.25f : (i > 41 ? 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * (i - 41) / 64.0) : (i == 41 ? 0.0f : 0.24f)); }, true, "one sample changed" },
    };
    for (const auto& step : steps)
    {
        fill (2756, step.samples);
        EXPECT_EQ (scope.pollScope(), step.repaints) << step.what;
    }

    // Frozen, a full capture that differs from the drawing is drawn; unfrozen, nothing new waits.
    click (juce::ModifierKeys::leftButtonModifier);
    fill (2756, sineFrom (12, 50.0), false);
    EXPECT_FALSE (scope.pollScope());
    fill (2756, sineFrom (12, 50.0), true);
    EXPECT_TRUE (scope.pollScope());
    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (scope.pollScope());
}

TEST_F (OscilloscopeTest, WithoutProcessorSamplesOrVisibilityNothingHappens)
{
    quillmoor::Oscilloscope alone;
    Stage aloneStage { alone, { 0, 0, width, height } };
    EXPECT_FALSE (alone.pollScope());

    // Faded out of sight it neither copies nor repaints.
    fill (2756, sineFrom (40, 64.0));
    scope.setVisible (false);
    EXPECT_FALSE (scope.pollScope());
    EXPECT_EQ (scope.getDisplaySampleCount(), 0);
    scope.setVisible (true);
    EXPECT_TRUE (scope.pollScope());
    EXPECT_EQ (scope.getTriggerIndex(), 40);

    fill (0, [] (int) { return 0.0f; });
    EXPECT_FALSE (scope.pollScope());
    EXPECT_EQ (countPixelsNot (snapshot (scope), juce::Colours::black), 0);
}

TEST_F (OscilloscopeTest, NaNFirstSampleLeavesOnlyTheCentreLine)
{
    fill (2756, [] (int i) { return i == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f * (float) std::sin (0.2 * i); });
    scope.pollScope();
    EXPECT_EQ (scope.getTriggerIndex(), 0);
    EXPECT_TRUE (scope.buildTrace (width, height).isEmpty());

    const auto image = snapshot (scope, 2.0f);
    guitest::keepSnapshot (image, "oscilloscope-nan");
    // Only the two pixel rows of the centre line (at twice the size) carry colour.
    std::vector<int> litRows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int lit = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt (x, y).getBrightness() > 0.05f ? 1 : 0;
        if (lit > 0)
        {
            litRows.push_back (y);
            EXPECT_GT (lit, image.getWidth() / 2) << y;
        }
    }
    EXPECT_EQ (litRows, (std::vector<int> { height - 1, height }));
}

TEST_F (OscilloscopeTest, TraceFadesOutAtBothEndsInTheTextColour)
{
    fill (2756, sineFrom (10, 48.0));
    scope.pollScope();
    const auto image = snapshot (scope, 2.0f);
    guitest::keepSnapshot (image, "oscilloscope-sine");

    const auto middle = brightest (image, image.getWidth() / 2);
    EXPECT_GT (middle.getBlue(), 150);
    EXPECT_GT (middle.getBlue(), 2 * middle.getRed());
    EXPECT_LT (brightest (image, 0).getBrightness(), 0.05f);
    EXPECT_LT (brightest (image, image.getWidth() - 1).getBrightness(), 0.1f);
}

namespace
{
    // The voices' own output: a held A4 through the processor, block by block as a host runs it.
    struct ScopeWithNotesTest : ::testing::TestWithParam<double>
    {
        PlainSynthAudioProcessor processor;
        quillmoor::Oscilloscope scope;
        Stage stage { scope, { 234, 102, width, height } };
    };

    // Sub-pixel period: the best lag refined by a parabola through its neighbours.
    double periodOf (const std::vector<float>& v, int minLag, int maxLag)
    {
        const int lag = bestLag (v, minLag, maxLag, 0, (int) v.size());
        const double a = correlationAtLag (v, lag - 1, 0, (int) v.size());
        const double b = correlationAtLag (v, lag, 0, (int) v.size());
        const double c = correlationAtLag (v, lag + 1, 0, (int) v.size());
        const double denominator = a - 2.0 * b + c;
        return lag + (denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0);
    }
}

TEST_P (ScopeWithNotesTest, HeldNoteDrawsAPeriodicWaveAtItsPeriod)
{
    const double rate = GetParam();
    for (const auto& def : paramDefinitions)
        setPlainParameter (processor, def.id, (float) def.defaultValue);
    processor.prepareToPlay (rate, 512);
    scope.setProcessor (&processor);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    // Past the attack and the pitch smoothing, and with a fresh stretch at the buffer's start.
    const int settleBlocks = (int) (0.4 * rate / 512);
    for (int n = 0; n < settleBlocks || (processor.scopeWritePosition < 1024 && n < settleBlocks + 16); ++n)
    {
        block.clear();
        processor.processBlock (block, midi);
        midi.clear();
    }

    ASSERT_GE (processor.scopeWritePosition, 1024);
    ASSERT_TRUE (scope.pollScope());
    std::vector<float> ys;
    for (const auto& p : pathPoints (scope.buildTrace (width, height)))
        ys.push_back (p.y);
    ASSERT_EQ (ys.size(), (size_t) width);

    // Two samples a pixel: 440 Hz lasts rate / 880 pixels.
    const double expected = rate / 880.0;
    EXPECT_NEAR (periodOf (ys, 10, 80), expected, 0.01 * expected) << rate;
    EXPECT_GT (correlationAtLag (ys, juce::roundToInt (expected), 0, width), 0.8);
    // Normalised to its own peak, the trace spans most of the box (the sharpest peak
    // may fall between the drawn samples).
    const auto [lo, hi] = std::minmax_element (ys.begin(), ys.end());
    EXPECT_GT (*hi - *lo, 0.6f * height);

    guitest::keepSnapshot (snapshot (scope, 2.0f), "oscilloscope-a4-" + juce::String ((int) rate));
}

INSTANTIATE_TEST_SUITE_P (Rates, ScopeWithNotesTest, ::testing::Values (22050.0, 44100.0));
