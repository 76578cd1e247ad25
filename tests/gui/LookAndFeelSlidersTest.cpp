// How the look-and-feel family draws knobs, bars and linear sliders, and the value box it makes.

#include "LookAndFeelTestKit.h"

#include <cmath>

using lafkit::argb;
using lafkit::render;

namespace
{
constexpr juce::uint32 trackGreen = 0xff00ff00;
constexpr juce::uint32 arcRed = 0xffff0000;
constexpr juce::uint32 capMagenta = 0xffff00ff;

struct Sliders : public lafkit::DefaultLookAndFeelFixture<quillmoor::PellicorLookAndFeel_V2>
{
    std::unique_ptr<juce::Slider> makeKnob (int size, const juce::String& id, double min, double max, double value)
    {
        auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s->setLookAndFeel (&laf);
        s->setComponentID (id);
        s->setRange (min, max, 0.0);
        s->setValue (value, juce::dontSendNotification);
        s->setSize (size, size);
        s->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (trackGreen));
        s->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (arcRed));
        s->setColour (juce::Slider::backgroundColourId, juce::Colour (capMagenta));
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xff42a2ff));
        return s;
    }
};

// The pixel at a rotary angle (clockwise from 12 o'clock) and a radius from the centre.
juce::Colour at (const juce::Image& image, float degrees, float radius)
{
    const float a = juce::degreesToRadians (degrees);
    const float c = (float) image.getWidth() * 0.5f;
    return image.getPixelAt ((int) std::floor (c + radius * std::sin (a)), (int) std::floor (c - radius * std::cos (a)));
}

// A slider's value box: its first child.
juce::Label* valueBox (juce::Slider& slider)
{
    return dynamic_cast<juce::Label*> (slider.getChildComponent (0));
}

// Hue tests that survive the pointer's drop shadow, which darkens all channels alike.
bool reddish (juce::Colour c) { return c.getRed() > 2 * c.getGreen() + 10; }
bool greenish (juce::Colour c) { return c.getGreen() > 2 * c.getRed() + 10; }
} // namespace

TEST_F (Sliders, SmallKnobsDrawOnlyRingAndLine)
{
    // r = 16 / 2 - 2 = 6: the small knob; r = 21 / 2 - 2 = 8.5: the full knob with its cap.
    auto small = makeKnob (16, "k", 0, 1, 0.5);
    auto full = makeKnob (21, "k", 0, 1, 0.5);
    const auto smallImage = render (*small, juce::Colours::white, 4);
    const auto fullImage = render (*full, juce::Colours::white, 4);

    EXPECT_EQ (argb (fullImage, 42, 42), capMagenta);
    EXPECT_NE (argb (smallImage, 32, 32), capMagenta);
    EXPECT_TRUE (greenish (at (fullImage, 90.0f, 4 * 0.95f * 8.5f))) << "full knob: track ring";

    // The small knob's ring (radius 0.8 r) in the hover-less thumb colour, no track.
    const auto ringColour = juce::Colour (0xff42a2ff).withLightness (0.62f);
    EXPECT_EQ (argb (smallImage, 32 + 4 * 5, 32), ringColour.getARGB());
    EXPECT_FALSE (greenish (at (smallImage, 90.0f, 4 * 0.95f * 6.0f)));
}

TEST_F (Sliders, BipolarKnobsDrawTheirArcFromTheTop)
{
    // The default rotary range runs from 1.2 pi (216 degrees) to 2.8 pi (144 degrees); 300 and
    // 60 degrees lie left and right of the top.
    struct Case { const char* id; double min, max, value; bool arcLeft, arcRight; };
    const Case cases[] {
        { "ps1", 0, 1, 0, true, false },          // from the top back to the start
        { "knobPE1", 0, 1, 1, false, true },      // the id is matched ignoring case
        { "ps1", 0, 1, 0.5, false, false },       // centre: no visible arc
        { "", -1, 1, -1, true, false },           // range below zero
        { "", -1, 1, 1, false, true },
        { "", -1, 1, 0, false, false },
        { "", 0, 1, 0, false, false },            // unipolar: from the start angle
        { "", 0, 1, 0.5, true, false },
        { "", 0, 1, 1, true, true },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (60, c.id, c.min, c.max, c.value);
        const auto image = render (*knob);
        const float ring = 0.95f * 28.0f;

        EXPECT_EQ (reddish (at (image, 300.0f, ring)), c.arcLeft) << c.id << " " << c.min << ".." << c.max << " @" << c.value;
        EXPECT_EQ (reddish (at (image, 60.0f, ring)), c.arcRight) << c.id << " " << c.min << ".." << c.max << " @" << c.value;
        EXPECT_FALSE (greenish (at (image, 180.0f, ring)) || reddish (at (image, 180.0f, ring))) << "the gap at the bottom";
    }
}

TEST_F (Sliders, DisabledKnobIsGreyWithoutShadow)
{
    // Rendered at 4x so that the hub's narrow band between cap and outline holds whole pixels.
    auto knob = makeKnob (60, "ps1", 0, 1, 0);
    constexpr float scale = 4.0f;

    const auto enabled = render (*knob, juce::Colours::white, 4);
    EXPECT_LT (at (enabled, 90.0f, 20.0f * scale).getBrightness(), 0.97f) << "the pointer's shadow reaches here";

    knob->setEnabled (false);
    const auto image = render (*knob, juce::Colours::white, 4);

    // Grey 0x80808080 over the green track: half of each.
    const auto arc = at (image, 300.0f, 0.95f * 28.0f * scale);
    EXPECT_NEAR (arc.getRed(), 64, 2);
    EXPECT_NEAR (arc.getGreen(), 191, 2);

    // The hub (radius 0.2 r + 0.16 w = 15.2 around the cap of 13.8): half grey over white.
    const auto hub = at (image, 90.0f, 14.25f * scale);
    EXPECT_NEAR (hub.getRed(), 191, 2);
    EXPECT_EQ (hub.getRed(), hub.getBlue());
    EXPECT_EQ (at (image, 90.0f, 20.0f * scale).getARGB(), 0xffffffffu) << "no shadow";
}

TEST_F (Sliders, BarValueTextFlipsSidesAtTheMiddle)
{
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setLookAndFeel (&laf);
    bar.setRange (0.0, 1.0, 0.01);
    bar.setSize (200, 20);
    auto* label = valueBox (bar);
    ASSERT_NE (label, nullptr);

    for (const auto& [value, justification] : { std::pair<double, int> { 0.25, juce::Justification::centredRight },
                                                std::pair<double, int> { 0.75, juce::Justification::centredLeft },
                                                std::pair<double, int> { 0.3, juce::Justification::centredRight } })
    {
        bar.setValue (value, juce::dontSendNotification);
        render (bar);
        EXPECT_EQ (label->getJustificationType().getFlags(), justification) << value;
    }

    bar.setLookAndFeel (nullptr);
}

TEST_F (Sliders, BipolarBarGrowsFromTheMiddle)
{
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setLookAndFeel (&laf);
    bar.setRange (-1.0, 1.0, 0.0);
    bar.setSize (200, 20);
    bar.setColour (juce::Slider::trackColourId, juce::Colour (arcRed));
    bar.setColour (juce::Slider::backgroundColourId, juce::Colours::white);

    struct Case { double value; int x; bool filled; };

    for (const auto& c : { Case { 0.5, 140, true }, Case { 0.5, 105, true }, Case { 0.5, 60, false }, Case { -0.5, 60, true },
                           Case { -0.5, 150, false }, Case { -0.5, 20, false } })
    {
        bar.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (reddish (render (bar).getPixelAt (c.x, 10)), c.filled) << c.value << " at " << c.x;
    }

    // A unipolar bar fills from the left.
    bar.setRange (0.0, 1.0, 0.0);
    bar.setValue (0.5, juce::dontSendNotification);
    EXPECT_TRUE (reddish (render (bar).getPixelAt (20, 10)));
    bar.setLookAndFeel (nullptr);
}

TEST_F (Sliders, DisabledLinearSliderFades)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&laf);
    slider.setSize (12, 60);

    slider.setEnabled (false);
    render (slider);
    EXPECT_FLOAT_EQ (slider.getAlpha(), 0.4f);

    slider.setEnabled (true);
    render (slider);
    EXPECT_FLOAT_EQ (slider.getAlpha(), 1.0f);
    slider.setLookAndFeel (nullptr);
}

TEST_F (Sliders, ValueBoxTextIsTheAccentAtAlphaB0)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel (&laf);
    ASSERT_NE (valueBox (knob), nullptr);
    EXPECT_EQ (valueBox (knob)->findColour (juce::Label::textColourId).getARGB(), 0xb0cccbabu);

    laf.installColourScheme (quillmoor::lightColourScheme);
    knob.sendLookAndFeelChange();   // the slider makes its value box again
    ASSERT_NE (valueBox (knob), nullptr);
    EXPECT_EQ (valueBox (knob)->findColour (juce::Label::textColourId).getARGB(), 0xb0000000u);
    knob.setLookAndFeel (nullptr);
}

TEST_F (Sliders, ValueBoxOnTheRightIsLeftAlignedWithABorder)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setLookAndFeel (&laf);
    auto* box = valueBox (slider);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::left));
    EXPECT_EQ (box->getBorderSize(), juce::BorderSize<int> (1));

    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 40, 12);
    box = valueBox (slider);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
    slider.setLookAndFeel (nullptr);
}

TEST_F (Sliders, LayoutKeepsLessRoomBesideTheBox)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setLookAndFeel (&laf);

    // Box wider than the slider allows: 15 pixels stay for the slider (JUCE keeps 30).
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 100, 12);
    slider.setSize (60, 12);
    auto layout = laf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (15, 0, 45, 12));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (6, 0, 3, 12)) << "the 15 pixels less the thumb radius 6 on each side";

    // Above or below: 8 pixels (JUCE keeps 15).
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 40, 50);
    slider.setSize (40, 40);
    layout = laf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 8, 40, 32));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 40, 8));

    // A bar keeps its text over the whole slider and the slider inside a 1-pixel border.
    slider.setSliderStyle (juce::Slider::LinearBar);
    layout = laf.getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 40, 40));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (1, 1, 38, 38));
    slider.setLookAndFeel (nullptr);
}

TEST_F (Sliders, ThumbRadiusAndIncDecButtons)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (100, 9);
    EXPECT_EQ (laf.getSliderThumbRadius (slider), 4);
    slider.setSize (100, 40);
    EXPECT_EQ (laf.getSliderThumbRadius (slider), 6);

    std::unique_ptr<juce::Button> up (laf.createSliderButton (slider, true));
    std::unique_ptr<juce::Button> down (laf.createSliderButton (slider, false));
    EXPECT_EQ (up->getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xbb")));
    EXPECT_EQ (down->getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xab")));
    EXPECT_EQ (up->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff323244u);
    EXPECT_EQ (up->findColour (juce::TextButton::textColourOffId).getARGB(), 0xff3b3b89u);
}

TEST_F (Sliders, GlassPointerIsAFlatPentagon)
{
    // Direction 0 points up: the apex row is narrow, the base full width.
    const auto image = lafkit::draw (40, 40, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawGlassPointer (g, 0.0f, 0.0f, 40.0f, juce::Colours::white, 0);
    });
    EXPECT_EQ (argb (image, 20, 2), 0xffffffffu);
    EXPECT_EQ (argb (image, 3, 2), 0xff000000u);
    EXPECT_EQ (argb (image, 1, 38), 0xffffffffu);

    // Direction 2 turns it upside down.
    const auto turned = lafkit::draw (40, 40, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawGlassPointer (g, 0.0f, 0.0f, 40.0f, juce::Colours::white, 2);
    });
    EXPECT_EQ (argb (turned, 3, 37), 0xff000000u);
    EXPECT_EQ (argb (turned, 1, 1), 0xffffffffu);
}

TEST_F (Sliders, LinearTrackAcrossZeroStartsAtZero)
{
    // 200 wide less the thumb radius 6 on each side: zero at x = 100, the value 0.5 at 147.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&laf);
    slider.setSize (200, 20);
    slider.setRange (-1.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId, juce::Colour (arcRed));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::white);

    const auto image = render (slider, juce::Colours::black);
    EXPECT_EQ (argb (image, 120, 10), arcRed);
    EXPECT_EQ (argb (image, 80, 10), juce::Colours::white.darker (0.9f).getARGB()) << "background track only";
    EXPECT_EQ (argb (image, 120, 4), 0xff000000u) << "the track is 2.8 thick";

    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (argb (render (slider, juce::Colours::black), 30, 10), arcRed) << "unipolar: from the start";
    slider.setLookAndFeel (nullptr);
}
