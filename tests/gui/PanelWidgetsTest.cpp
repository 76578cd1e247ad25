// Lamps, captions and toggles of the panel.
#include "tests/gui/EditorTestKit.h"
#include "widgets/ClickToggle.h"
#include "widgets/NameDisplay.h"
#include "widgets/PassiveLed.h"
#include "widgets/SliderKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::Image snapshot (quillmoor::PassiveLed& led)
{
    // The image starts cleared, so any pixel the lamp does not paint keeps alpha 0. The round-lamp
    // test relies on this to tell the corners outside the disc.
    juce::Image image (juce::Image::ARGB, led.getWidth(), led.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    led.paintEntireComponent (g, true);
    return image;
}

// Source-over of a colour at alpha a onto an opaque base, per channel.
int blend (int top, int base, float a) { return (int) std::lround (top * a + base * (1.0f - a)); }

// One bar-style case: the level set on the lamp and where the glow is expected to end.
struct BarCase
{
    const char* name;
    float level;
    float glowEndsAt; // fraction of the width the glow covers (0: none)
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo (const BarCase& c, std::ostream* os) { *os << c.name; }

class LampBar : public ::testing::TestWithParam<BarCase> {};
}

// Bar style at 100 x 20 so that fractions of the width land on whole pixels.
TEST_P (LampBar, GlowCoversOnlyItsWidth)
{
    const auto& c = GetParam();
    quillmoor::PassiveLed led;
    led.setBounds (0, 0, 100, 20);
    led.barStyle = true;
    led.colour = juce::Colour (0xff204080);
    led.level = c.level;

    const auto image = snapshot (led);
    const auto fill = juce::Colour (0xff204080);
    // Expected glow: the fill colour with half-transparent white laid over it.
    const auto glow = juce::Colour (0xff204080).overlaidWith (juce::Colour (0x80ffffff));

    for (int x : { 3, 25, 50, 70, 90, 97 })
    {
        const auto pixel = image.getPixelAt (x, 10);
        // A pixel counts as glow only when its whole span from x to x + 1 lies inside the glow.
        // For "quarter" the glow ends at 0.6 × 100 = 60 pixels, so x = 50 (51 ≤ 60) expects the
        // glow tint and x = 70 expects the plain fill.
        const bool inGlow = (float) x + 1.0f <= c.glowEndsAt * 100.0f;
        const auto expected = inGlow ? glow : fill;
        // Red and blue are allowed to differ by 2 for rounding, and the bar must be fully opaque
        // at every sampled spot.
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2) << c.name << " x=" << x;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2) << c.name << " x=" << x;
        EXPECT_EQ (pixel.getAlpha(), 255) << c.name << " x=" << x;
    }
}

// Negative and NaN levels are expected to draw no glow at all, the same as zero. The last lambda
// builds each test's name from its case name.
INSTANTIATE_TEST_SUITE_P (PassiveLed, LampBar, ::testing::Values (
    BarCase { "zero", 0.0f, 0.0f },
    BarCase { "quarter", 0.25f, 0.6f },           // 1.2 * sqrt(0.25) = 0.6 of the width
    BarCase { "aboveCut", 0.9f, 1.0f },            // 1.2 * sqrt(0.9) > 1: cut at the edge
    BarCase { "negative", -0.5f, 0.0f },
    BarCase { "nan", std::numeric_limits<float>::quiet_NaN(), 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PassiveLed, BarRimTakesOnlyTheRedComponent)
{
    // Red 0x80 with full green: the rim is 80 80 04, whatever green and blue say.
    quillmoor::PassiveLed led;
    led.setBounds (0, 0, 100, 20);
    led.barStyle = true;
    led.colour = juce::Colour (0xff80ff00);

    const auto image = snapshot (led);
    const auto inside = image.getPixelAt (50, 10);
    // Away from the rim, the bar's inside is exactly the set colour.
    EXPECT_EQ (inside.getARGB(), 0xff80ff00u);

    // The 0.5-wide outline of the rectangle grown by 0.1 covers 0.4 of the edge pixels.
    const auto edge = image.getPixelAt (50, 0);
    EXPECT_NEAR (edge.getRed(), 0x80, 2);
    // blend (0x80, 0xff, 0.4) = lround (51.2 + 153) = 204, checked to within 8. The check below it
    // only requires green to be pulled visibly under 0xff.
    EXPECT_NEAR (edge.getGreen(), blend (0x80, 0xff, 0.4f), 8);
    // blend (0x04, 0x00, 0.4) = lround (1.6) = 2.
    EXPECT_NEAR (edge.getBlue(), blend (0x04, 0x00, 0.4f), 2);
    EXPECT_LT (edge.getGreen(), 0xf0);
}

TEST (PassiveLed, RoundLampIsFilledDiscWithDarkRing)
{
    quillmoor::PassiveLed led;
    led.setBounds (0, 0, 40, 40);
    led.colour = juce::Colour (0xffff8004);
    led.level = 1.0f; // ignored in round style

    const auto image = snapshot (led);
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xffff8004u);
    // The corners lie outside the disc inscribed in the 40 × 40 bounds, so they stay transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);  // outside the disc
    EXPECT_EQ (image.getPixelAt (39, 39).getAlpha(), 0);

    // The ring, 1 wide on the ellipse reduced by 0.5, darkens the disc's edge.
    const auto ring = image.getPixelAt (20, 0);
    // The fill's red is 0xff, so a top-edge red below 0x80 shows that the ring darkens the edge.
    EXPECT_LT (ring.getRed(), 0x80);
    EXPECT_LT (ring.getGreen(), 0x40);
}

TEST (PassiveLed, StartsDisabledBufferedWithDefaults)
{
    quillmoor::PassiveLed led;
    EXPECT_FALSE (led.isEnabled());
    EXPECT_EQ (led.colour.getARGB(), 0xff040480u);
    EXPECT_FALSE (led.barStyle);
    EXPECT_EQ (led.level, 0.0f);
    // A non-null cached image means the lamp is painted through a component image cache from
    // construction on.
    EXPECT_NE (led.getCachedComponentImage(), nullptr);
}

TEST (NameDisplay, ClicksFallThroughToTheComponentBelow)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    parent.setVisible (true);
    juce::Component below;
    below.setBounds (0, 0, 200, 100);
    parent.addAndMakeVisible (below);

    quillmoor::NameDisplay caption ("Level");
    caption.setBounds (20, 20, 80, 12);
    parent.addAndMakeVisible (caption);

    // Right or left button alike: hit-testing never finds the caption.
    EXPECT_EQ (parent.getComponentAt (30, 25), &below);
    EXPECT_EQ (caption.getText(), "Level");
    EXPECT_EQ (caption.getName(), "");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (caption.getMinimumHorizontalScale(), 0.9f);
    EXPECT_FALSE (caption.isEditableOnSingleClick());
    EXPECT_FALSE (caption.isEditableOnDoubleClick());
    // A click on the caption does not take the keyboard focus.
    EXPECT_FALSE (caption.getMouseClickGrabsKeyboardFocus());
}

TEST (ClickToggle, ShowsItsNameAndFlipsOnEveryClick)
{
    quillmoor::ClickToggle toggle ("LOOP");
    toggle.setBounds (0, 0, 48, 9);
    EXPECT_EQ (toggle.getButtonText(), "LOOP");
    EXPECT_FALSE (toggle.getToggleState());

    // The expected state alternates with each click. triggerClick delivers the click later, so the
    // message loop runs until the state matches.
    for (bool expected : { true, false, true })
    {
        toggle.triggerClick();
        EXPECT_TRUE (guitest::runMessageLoopUntil ([&] { return toggle.getToggleState() == expected; }));
    }
}

TEST (SliderKnob, PopupPressesLeaveTheValueAlone)
{
    // A press that opens the learn menu must not also drag or reset the knob.
    using M = juce::ModifierKeys;
    struct Gesture { const char* name; M mods; int clicks; bool moves; };
    const Gesture gestures[] = {
        { "left press", M (M::leftButtonModifier), 1, true },
        { "right press", M (M::rightButtonModifier), 1, false },
        { "ctrl press", M (M::leftButtonModifier | M::ctrlModifier), 1, false },
        { "right double click", M (M::rightButtonModifier), 2, false },
        { "left double click", M (M::leftButtonModifier), 2, true },
    };

    for (const auto& g : gestures)
    {
        // Each gesture gets a fresh knob at 0.5 in the range 0 to 1, and a double click returns
        // the knob to 0.
        quillmoor::SliderKnob knob;
        knob.setSliderStyle (juce::Slider::LinearVertical);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setDoubleClickReturnValue (true, 0.0);
        knob.setBounds (0, 0, 16, 80);
        knob.setValue (0.5);

        // In the 80-high vertical knob, a left press that drags from y 70 to y 76 changes the
        // value, and a left double click resets it to 0. Right and ctrl gestures must leave it at
        // 0.5.
        const juce::Point<float> low (8.0f, 70.0f), lower (8.0f, 76.0f);
        if (g.clicks == 2)
        {
            // The handlers are called directly rather than through a peer: a single
            // mouseDoubleClick with a click count of 2 here, and down, drag and up otherwise.
            knob.mouseDoubleClick (editortest::mouseEvent (knob, low, g.mods, 2));
        }
        else
        {
            knob.mouseDown (editortest::mouseEvent (knob, low, g.mods));
            knob.mouseDrag (editortest::mouseEvent (knob, lower, g.mods));
            knob.mouseUp (editortest::mouseEvent (knob, lower, g.mods));
        }

        // The check is only whether the value left 0.5. The value itself is printed on failure.
        EXPECT_EQ (knob.getValue() != 0.5, g.moves) << g.name << ": " << knob.getValue();
    }
}
