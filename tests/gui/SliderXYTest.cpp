#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "tests/support/PlainParameter.h"
#include "tests/unit/SignalMeasure.h"
#include "widgets/SliderXY.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Counts value changes a parameter announces, as a host or an attachment sees them.
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        explicit ChangeCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~ChangeCounter() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float v) override { ++changes; last = v; }
        void parameterGestureChanged (int, bool) override { ++gestures; }

        juce::AudioProcessorParameter& parameter;
        int changes = 0, gestures = 0;
        float last = -1.0f;
    };

    // The pad at its place in the main window's design (84 x 84), in a real window.
    class VowelPad : public ::testing::Test
    {
    protected:
        PlainSynthAudioProcessor processor;
        juce::LookAndFeel_V4 lookAndFeel;
        guitest::DesktopWindow window { 200, 200 };
        quillmoor::SliderXY pad;
        juce::RangedAudioParameter* x = processor.parameterState.getParameter ("tonguex");
        juce::RangedAudioParameter* y = processor.parameterState.getParameter ("tonguey");

        static constexpr float side = 84.0f;
        static constexpr float thumb = 8.4f; // a tenth of the width
        static constexpr float half = 4.2f;

        void SetUp() override
        {
            // Colours as the dark scheme gives them: track, text, fill, thumb all distinct.
            lookAndFeel.setColour (juce::Slider::trackColourId, juce::Colour (0x55111100));
            lookAndFeel.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
            lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff42a2ff));
            lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xffe0e0ff));
            lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff605040));
            pad.setLookAndFeel (&lookAndFeel);
            pad.setBounds (50, 50, 84, 84);
            pad.setComponentID ("sliderXY");
            pad.attachToParameters (x, y, &processor);
            window.content.addAndMakeVisible (pad);
            setChaos (false);
        }

        void TearDown() override
        {
            guitest::release (pad, { 1.0f, 1.0f });
            pad.setLookAndFeel (nullptr);
        }

        void setParameters (float px, float py)
        {
            x->setValueNotifyingHost (px);
            y->setValueNotifyingHost (py);
        }

        void setChaos (bool on) { processor.parameterState.getParameter ("chaoson")->setValueNotifyingHost (on ? 1.0f : 0.0f); }

        void expectInside (juce::Rectangle<float> r)
        {
            EXPECT_GE (r.getX(), 0.0f);
            EXPECT_GE (r.getY(), 0.0f);
            EXPECT_LE (r.getRight(), side + 1e-4f);
            EXPECT_LE (r.getBottom(), side + 1e-4f);
            EXPECT_FLOAT_EQ (r.getWidth(), thumb);
            EXPECT_FLOAT_EQ (r.getHeight(), thumb);
        }

        bool pressKey (int code, juce::ModifierKeys mods = {}) { return pad.keyPressed (juce::KeyPress (code, mods, 0)); }
    };
}

TEST_F (VowelPad, ConstructionSetsUpTimerFocusAndStacking)
{
    EXPECT_TRUE (pad.isTimerRunning());
    EXPECT_EQ (pad.getTimerInterval(), 40);
    EXPECT_TRUE (pad.getWantsKeyboardFocus());
    EXPECT_TRUE (pad.isAlwaysOnTop());
    EXPECT_TRUE (pad.isOpaque());
    EXPECT_FLOAT_EQ (pad.getThumbSize(), thumb);
}

// A click outside the travel clamps the thumb into the pad but takes the value from the
// click point, so the very edges give exactly 0 and 1.
TEST_F (VowelPad, ClicksAtTheEdgesGiveExactlyZeroOrOne)
{
    struct Case
    {
        juce::Point<float> click;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        { { 0.0f, 0.0f }, 0.0f, 1.0f },         // top-left corner
        { { 83.0f, 83.0f }, 1.0f, 0.0f },       // bottom-right corner (the last pixel)
        { { 1.0f, 42.0f }, 0.0f, 0.5f },        // left edge, inside the half thumb
        { { 82.0f, 2.0f }, 1.0f, 1.0f },        // top-right, inside the half thumb
        { { 42.0f, 42.0f }, 0.5f, 0.5f },       // centre
        { { half, side - half }, 0.0f, 0.0f },  // exactly the travel's start
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.click.toString());
        guitest::press (pad, c.click);
        expectInside (pad.getThumbBounds());
        pad.timerCallback(); // button held: the tick writes
        guitest::release (pad, c.click);

        // The edges are exact; the centre is as exact as float division allows.
        auto expectValue = [] (float actual, float expected)
        {
            if (expected == 0.5f)
                EXPECT_NEAR (actual, expected, 1e-6f);
            else
                EXPECT_EQ (actual, expected);
        };
        expectValue (x->getValue(), c.expectedX);
        expectValue (y->getValue(), c.expectedY);
        // The audio thread reads the same values.
        EXPECT_FLOAT_EQ (processor.param (ParamRow::tonguex), c.expectedX);
        EXPECT_FLOAT_EQ (processor.param (ParamRow::tonguey), c.expectedY);
    }
}

TEST_F (VowelPad, FollowsTheParametersWhileNoButtonIsDown)
{
    struct Case
    {
        float px, py;
        juce::Point<float> thumbTopLeft;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, { 0.0f, 0.0f } },                   // "tonguey" 1 at the top, "tonguex" 0 at the left
        { 1.0f, 0.0f, { side - thumb, side - thumb } },
        { 0.5f, 0.5f, { 0.5f * (side - thumb), 0.5f * (side - thumb) } },
        { 0.25f, 0.75f, { 0.25f * (side - thumb), 0.25f * (side - thumb) } },
    };

    for (const auto& c : cases)
    {
        setParameters (c.px, c.py);
        pad.timerCallback();
        EXPECT_NEAR (pad.getThumbBounds().getX(), c.thumbTopLeft.x, 1e-4f) << c.px << "/" << c.py;
        EXPECT_NEAR (pad.getThumbBounds().getY(), c.thumbTopLeft.y, 1e-4f) << c.px << "/" << c.py;
        expectInside (pad.getThumbBounds());
    }
}

TEST_F (VowelPad, FollowingWritesNothing)
{
    ChangeCounter cx (*x), cy (*y);
    for (int i = 0; i < 5; ++i)
        pad.timerCallback();
    EXPECT_EQ (cx.changes + cy.changes, 0);
}

// Up moves a fifth of the travel per press, Right a twenty-fourth; a modifier or any other
// key leaves the pad alone.
TEST_F (VowelPad, ArrowKeysCrossThePadInFixedSteps)
{
    setParameters (0.0f, 0.0f);
    pad.timerCallback();

    for (int i = 1; i <= 5; ++i)
    {
        ASSERT_TRUE (pressKey (juce::KeyPress::upKey));
        EXPECT_NEAR (y->getValue(), 0.2f * (float) i, 1e-5f) << i << " presses";
    }
    EXPECT_FLOAT_EQ (pad.getThumbBounds().getY(), 0.0f);
    ASSERT_TRUE (pressKey (juce::KeyPress::upKey));
    EXPECT_EQ (y->getValue(), 1.0f);

    for (int i = 1; i <= 24; ++i)
    {
        ASSERT_TRUE (pressKey (juce::KeyPress::rightKey));
        EXPECT_NEAR (x->getValue(), (float) i / 24.0f, 1e-5f) << i << " presses";
    }
    EXPECT_FLOAT_EQ (pad.getThumbBounds().getRight(), side);
    EXPECT_NEAR (x->getValue(), 1.0f, 1e-5f);

    ASSERT_TRUE (pressKey (juce::KeyPress::downKey));
    EXPECT_NEAR (y->getValue(), 0.8f, 1e-5f);
    ASSERT_TRUE (pressKey (juce::KeyPress::leftKey));
    EXPECT_NEAR (x->getValue(), 23.0f / 24.0f, 1e-5f);

    ChangeCounter cx (*x), cy (*y);
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (pressKey (juce::KeyPress::upKey, juce::ModifierKeys (mods)));
    EXPECT_FALSE (pressKey ('a'));
    EXPECT_FALSE (pressKey (juce::KeyPress::returnKey));
    EXPECT_EQ (cx.changes + cy.changes, 0);
    EXPECT_NEAR (y->getValue(), 0.8f, 1e-5f);
}

TEST_F (VowelPad, HoldingStillWritesTheClickedPositionOnEveryTick)
{
    ChangeCounter cx (*x), cy (*y);
    const juce::Point<float> at { half + 0.25f * (side - thumb), half + 0.5f * (side - thumb) };
    guitest::press (pad, at);
    EXPECT_EQ (cx.changes, 0) << "the mouse handlers leave the parameters to the timer";

    for (int tick = 1; tick <= 6; ++tick)
    {
        pad.timerCallback();
        EXPECT_EQ (cx.changes, tick);
        EXPECT_EQ (cy.changes, tick);
    }
    EXPECT_FLOAT_EQ (cx.last, 0.25f);
    EXPECT_FLOAT_EQ (cy.last, 0.5f);
    EXPECT_EQ (cx.gestures + cy.gestures, 0) << "plain writes, no change gesture";
    guitest::release (pad, at);
}

// A drag that moves after the last tick and then releases leaves the parameters at the
// last written position; the next tick brings the thumb back there.
TEST_F (VowelPad, TheLastTickBeforeReleaseDecides)
{
    const juce::Point<float> a { 20.0f, 60.0f }, b { 70.0f, 10.0f };
    guitest::press (pad, a);
    pad.timerCallback();
    const float writtenX = x->getValue(), writtenY = y->getValue();

    guitest::dragTo (pad, b);
    EXPECT_GT (pad.getThumbBounds().getCentreX(), 60.0f) << "the thumb follows the drag at once";
    guitest::release (pad, b);
    EXPECT_EQ (x->getValue(), writtenX);
    EXPECT_EQ (y->getValue(), writtenY);

    pad.timerCallback();
    EXPECT_NEAR (pad.getThumbBounds().getCentreX(), a.x, 1e-3f);
    EXPECT_NEAR (pad.getThumbBounds().getCentreY(), a.y, 1e-3f);
}

TEST_F (VowelPad, SmallDragsBelowTheThresholdDoNotMoveTheThumb)
{
    guitest::press (pad, { 40.0f, 40.0f });
    guitest::dragTo (pad, { 41.0f, 41.0f });
    EXPECT_NEAR (pad.getThumbBounds().getCentreX(), 40.0f, 1e-4f);
    guitest::dragTo (pad, { 60.0f, 41.0f });
    EXPECT_NEAR (pad.getThumbBounds().getCentreX(), 60.0f, 1e-4f);
    guitest::release (pad, { 60.0f, 41.0f });
}

TEST_F (VowelPad, WithoutParametersThePadOnlyMovesItsThumb)
{
    quillmoor::SliderXY lone;
    lone.setBounds (0, 0, 84, 84);
    window.content.addAndMakeVisible (lone);
    ChangeCounter cx (*x);
    guitest::press (lone, { 10.0f, 10.0f });
    lone.timerCallback();
    EXPECT_TRUE (lone.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    guitest::release (lone, { 10.0f, 10.0f });
    lone.timerCallback();
    EXPECT_EQ (cx.changes, 0);
    EXPECT_NEAR (lone.getThumbBounds().getCentreX(), 10.0f, 1e-4f);
    EXPECT_FALSE (lone.isChaosMarkerShown());
}

// The marker sits at the pad position plus the processor's published offsets (Y
// downwards), pinned at an edge; it hides while "chaoson" is off and comes back at its
// new place.
TEST_F (VowelPad, ChaosMarkerShowsTheOffsetsAndHidesWhenOff)
{
    setParameters (0.5f, 0.5f);
    setChaos (true);
    processor.chaosOffsetX = 0.1f;
    processor.chaosOffsetY = -0.2f;
    pad.timerCallback();
    ASSERT_TRUE (pad.isChaosMarkerShown());
    EXPECT_NEAR (pad.getChaosMarkerBounds().getCentreX(), half + 0.6f * (side - thumb), 1e-3f);
    EXPECT_NEAR (pad.getChaosMarkerBounds().getCentreY(), half + 0.3f * (side - thumb), 1e-3f);

    processor.chaosOffsetX = 2.0f;
    processor.chaosOffsetY = 3.0f;
    pad.timerCallback();
    EXPECT_FLOAT_EQ (pad.getChaosMarkerBounds().getRight(), side);
    EXPECT_FLOAT_EQ (pad.getChaosMarkerBounds().getBottom(), side);
    processor.chaosOffsetX = -2.0f;
    processor.chaosOffsetY = -3.0f;
    pad.timerCallback();
    EXPECT_FLOAT_EQ (pad.getChaosMarkerBounds().getX(), 0.0f);
    EXPECT_FLOAT_EQ (pad.getChaosMarkerBounds().getY(), 0.0f);

    // Off: the next tick hides it and the pad no longer draws it.
    const auto markerColour = pad.getAccentColour().darker (0.5f);
    auto shot = guitest::snapshot (pad);
    EXPECT_LE (guitest::channelDistance (shot.getPixelAt (6, 2), markerColour), 2);
    setChaos (false);
    processor.chaosOffsetX = 0.0f;
    processor.chaosOffsetY = 0.0f;
    pad.timerCallback();
    EXPECT_FALSE (pad.isChaosMarkerShown());
    shot = guitest::snapshot (pad);
    EXPECT_GT (guitest::channelDistance (shot.getPixelAt (6, 2), markerColour), 20);

    setChaos (true);
    pad.timerCallback();
    EXPECT_TRUE (pad.isChaosMarkerShown());
    EXPECT_NEAR (pad.getChaosMarkerBounds().getCentreX(), pad.getThumbBounds().getCentreX(), 1e-3f);
}

TEST_F (VowelPad, ColoursComeFromTheLookAndFeel)
{
    juce::LookAndFeel_V4 lf;
    lf.setColour (juce::Slider::trackColourId, juce::Colour (0x80aabbcc));
    lf.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff102030));
    lf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x40c06020));
    lf.setColour (juce::Slider::thumbColourId, juce::Colour (0x2030f040));
    pad.setLookAndFeel (&lf);

    // darker (0.1): each channel times 1/1.1, truncated; alpha forced to 0xe6.
    EXPECT_EQ (pad.getBackgroundColour().getARGB(), 0xe69aaab9u);
    EXPECT_EQ (pad.getLineColour().getARGB(), 0x80102030u);
    EXPECT_EQ (pad.getAccentColour().getARGB(), 0xffc06020u);
    EXPECT_EQ (pad.getThumbColour().getARGB(), 0xff30f040u);

    // While dragging, the tick takes the thumb colour as stored (alpha included).
    guitest::press (pad, { 30.0f, 30.0f });
    pad.timerCallback();
    EXPECT_EQ (pad.getThumbColour().getARGB(), 0x2030f040u);
    guitest::release (pad, { 30.0f, 30.0f });
    pad.setLookAndFeel (&lookAndFeel);
}

TEST_F (VowelPad, PaintsPadFrameThumbAndMarker)
{
    setParameters (0.5f, 0.5f);
    setChaos (true);
    processor.chaosOffsetX = -0.5f;
    processor.chaosOffsetY = -0.5f; // marker in the top-left corner
    pad.timerCallback();

    const auto shot = guitest::snapshot (pad, 4.0f);
    guitest::savePng (shot, "vowel-pad");
    auto at = [&shot] (float px, float py) { return shot.getPixelAt ((int) (px * 4.0f), (int) (py * 4.0f)); };
    // Opaque: the translucent fill lies over the window colour, not over whatever was there.
    const auto background = juce::Colour (0xff605040).overlaidWith (pad.getBackgroundColour());

    EXPECT_LE (guitest::channelDistance (at (0.1f, 42.0f), juce::Colour (0xff111111)), 2) << "frame";
    EXPECT_LE (guitest::channelDistance (at (42.0f, 20.0f), background), 2) << "open pad";
    // The thumb spans 37.8..46.2; its ring is drawn inside the rectangle reduced by 2.
    EXPECT_LE (guitest::channelDistance (at (38.8f, 42.0f), pad.getThumbColour()), 2) << "thumb body";
    EXPECT_LE (guitest::channelDistance (at (40.8f, 42.0f), pad.getAccentColour()), 2) << "thumb ring";
    EXPECT_LE (guitest::channelDistance (at (4.0f, 4.0f), pad.getAccentColour().darker (0.5f)), 2) << "marker";
}

// A sustained note sings through the pad: dragged toward the front of the mouth, the
// vowel's second formant rises.
TEST_F (VowelPad, DragsReachTheProcessorsVowel)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    for (auto [id, value] : { std::pair { "physimouth", 1.0f }, { "chaoson", 0.0f }, { "modeconstrs", 0.0f },
                              { "bpfilter1", 0.0f }, { "breathnoise", 0.0f }, { "fxon", 0.0f }, { "rf1", 0.0f },
                              { "lfowave", 0.0f }, { "physireso", 1.0f } })
        setPlainParameter (processor, id, value);
    processor.prepareToPlay (fs, block);
    processor.keyboardState.noteOn (1, 45, 0.8f); // A2, 110 Hz: harmonics every 110 Hz

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto render = [&] (int blocks, std::vector<float>* out)
    {
        for (int i = 0; i < blocks; ++i)
        {
            processor.processBlock (buffer, midi);
            if (out != nullptr)
                out->insert (out->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    };

    // Where the second formant sits, as the power above 1.8 kHz against the power
    // between 600 and 1200 Hz: an "oo" keeps F2 in the lower band, an "ee" lifts it.
    auto f2Balance = [&] (const std::vector<float>& signal)
    {
        const auto spectrum = measure::powerSpectrum (signal, 13);
        return measure::toDb (measure::bandPower (spectrum, fs, 1800.0, 3000.0) / measure::bandPower (spectrum, fs, 600.0, 1200.0));
    };

    auto singAt = [&] (juce::Point<float> where)
    {
        guitest::press (pad, where);
        pad.timerCallback();
        guitest::release (pad, where);
        render (60, nullptr); // the tract moves at a limited speed
        std::vector<float> out;
        render (100, &out);
        return out;
    };

    const auto back = singAt ({ 0.0f, side - 1.0f });  // back, close: "oo"
    const auto front = singAt ({ side - 1.0f, side - 1.0f }); // front, close: "ee"
    EXPECT_EQ (processor.param (ParamRow::tonguex), 1.0f);
    EXPECT_GT (measure::bandPower (measure::powerSpectrum (front, 13), fs, 200.0, 3000.0), 1e-3) << "the note sings";
    EXPECT_GT (f2Balance (front), f2Balance (back) + 10.0) << "back " << f2Balance (back) << " dB, front " << f2Balance (front) << " dB";
    processor.keyboardState.allNotesOff (1);
}
