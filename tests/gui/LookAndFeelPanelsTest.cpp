// How the look-and-feel family draws scroll bars, property panels, resizer bars, text
// editors and alert windows.

#include "LookAndFeelTestKit.h"

using lafkit::argb;

namespace
{
using Panels = lafkit::DefaultLookAndFeelFixture<quillmoor::PellicorLookAndFeel_V2>;
} // namespace

// Thumb sizes 0, 1 and 2 leave the image untouched, while size 3 already draws; the later checks
// use a 20-pixel thumb.
TEST_F (Panels, ScrollBarShowsOnlyAThumbLongerThanTwoPixels)
{
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);

    // Draws a vertical 8 by 100 bar whose thumb starts at y = 40 with the given length. `over` is
    // passed as the mouse-over flag, and the mouse-down flag is always false.
    const auto thumb = [&] (int size, bool over)
    {
        return lafkit::draw (8, 100, juce::Colours::black, [&] (juce::Graphics& g)
        {
            laf.drawScrollbar (g, bar, 0, 0, 8, 100, true, 40, size, over, false);
        });
    };

    // An ink of 0.0 means no pixel in the whole bar differs from the black background.
    for (const int size : { 0, 1, 2 })
        EXPECT_EQ (lafkit::ink (thumb (size, false), { 0, 0, 8, 100 }, juce::Colours::black), 0.0) << size;

    EXPECT_GT (lafkit::ink (thumb (3, false), { 0, 0, 8, 100 }, juce::Colours::black), 0.0);

    // A 20-pixel thumb shrunk by 1 on every side; no track.
    const auto image = thumb (20, false);
    // With size 20 the thumb covers y 40 to 60. Shrunk by 1 it keeps x 1 to 6, so (4, 50) is
    // inside, x = 0 is the margin, y = 39 lies above it and y = 20 is bare track.
    EXPECT_EQ (argb (image, 4, 50), 0xffffffffu);
    EXPECT_EQ (argb (image, 0, 50), 0xff000000u);
    EXPECT_EQ (argb (image, 4, 39), 0xff000000u);
    EXPECT_EQ (argb (image, 4, 20), 0xff000000u);

    // Brighter under the mouse.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff404040));
    // Under the mouse the thumb colour is brightened by 0.25.
    EXPECT_EQ (argb (thumb (20, true), 4, 50), juce::Colour (0xff404040).brighter (0.25f).getARGB());
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 8);
}

// Content x is half the width, capped at 200, and the content takes the remaining width. For 51
// the division gives x = 25 and width 26. Height is 24 for a 25-pixel component.
TEST_F (Panels, PropertyContentSitsAtHalfTheWidthUpTo200)
{
    juce::Value value;
    juce::BooleanPropertyComponent property (value, "Autoload", "on");

    struct Case { int width; juce::Rectangle<int> content; };

    for (const auto& c : { Case { 500, { 200, 0, 300, 24 } }, Case { 300, { 150, 0, 150, 24 } },
                           Case { 401, { 200, 0, 201, 24 } }, Case { 51, { 25, 0, 26, 24 } } })
    {
        property.setSize (c.width, 25);
        EXPECT_EQ (laf.getPropertyComponentContentPosition (property), c.content) << c.width;
    }
}

// With a 25-pixel height, rows 0 to 23 are filled and row 24 keeps the background.
TEST_F (Panels, PropertyBackgroundLeavesTheLastRow)
{
    juce::Value value;
    juce::BooleanPropertyComponent property (value, "Autoload", "on");
    property.setColour (juce::PropertyComponent::backgroundColourId, juce::Colours::white);

    const auto image = lafkit::draw (100, 25, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawPropertyComponentBackground (g, 100, 25, property);
    });
    EXPECT_EQ (argb (image, 50, 23), 0xffffffffu);
    EXPECT_EQ (argb (image, 50, 24), 0xff000000u);
}

TEST_F (Panels, ResizerBarAppearsOnlyUnderTheMouse)
{
    const auto bar = [&] (bool over, bool dragging)
    {
        return lafkit::draw (6, 40, juce::Colours::black, [&] (juce::Graphics& g)
        {
            laf.drawStretchableLayoutResizerBar (g, 6, 40, true, over, dragging);
        });
    };

    // With neither hover nor drag, no pixel changes.
    EXPECT_EQ (lafkit::ink (bar (false, false), { 0, 0, 6, 40 }, juce::Colours::black), 0.0);

    // Expected colour is the accent at alpha 0x80 over black. Only blue and green are compared,
    // each within 1.
    const auto expected = juce::Colours::black.overlaidWith (juce::Colour (0xff42a2ff).withAlpha ((juce::uint8) 0x80));

    // Either hover alone or drag alone is enough to show the bar.
    for (const auto& [over, dragging] : { std::pair { true, false }, std::pair { false, true } })
    {
        const auto c = bar (over, dragging).getPixelAt (3, 20);
        EXPECT_NEAR (c.getBlue(), expected.getBlue(), 1);
        EXPECT_NEAR (c.getGreen(), expected.getGreen(), 1);
    }
}

TEST_F (Panels, TextEditorOutlineIsOnePixelAndNoneWhenDisabled)
{
    // Outside an alert window and without focus: a 1-pixel frame; none when disabled.
    juce::TextEditor editor;
    editor.setSize (60, 20);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);

    const auto outline = [&]
    {
        return lafkit::draw (60, 20, juce::Colours::black, [&] (juce::Graphics& g)
        {
            laf.drawTextEditorOutline (g, 60, 20, editor);
        });
    };

    const auto normal = outline();
    // Row 0 is the outline colour and row 1 the background, so the frame is one pixel thick.
    EXPECT_EQ (argb (normal, 30, 0), 0xffffffffu);
    EXPECT_EQ (argb (normal, 30, 1), 0xff000000u);

    editor.setEnabled (false);
    // A disabled editor draws nothing at all.
    EXPECT_EQ (lafkit::ink (outline(), { 0, 0, 60, 20 }, juce::Colours::black), 0.0);
}

TEST_F (Panels, AlertWindowIsOpaqueAndRoomier)
{
    // The scheme's alert background (widget background) is translucent; the box is not.
    juce::AlertWindow alert ("Saving Settings", "Failed!", juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&laf);
    alert.setSize (200, 120);
    // Precondition: the alert background must be translucent. Only then does an opaque result at
    // (100, 100) show that the box is not filled with that colour over white.
    ASSERT_LT (alert.findColour (juce::AlertWindow::backgroundColourId).getAlpha(), 0xff);

    juce::TextLayout layout;
    const auto image = lafkit::draw (200, 120, juce::Colours::white, [&] (juce::Graphics& g)
    {
        laf.drawAlertBox (g, alert, { 10, 30, 180, 40 }, layout);
    });
    // (100, 100) lies outside the text area { 10, 30, 180, 40 }. Its alpha is 0xff, so the fill is
    // not blended with the white.
    EXPECT_EQ (argb (image, 100, 100), 0xff111100u);
    // Detaches the look-and-feel before the alert window is destroyed.
    alert.setLookAndFeel (nullptr);

    // Made 25 pixels larger on every side, its buttons moved by (25, 40).
    std::unique_ptr<juce::AlertWindow> ours (laf.createAlertWindow ("Title", "Message", "OK", "Cancel", {},
                                                                    juce::MessageBoxIconType::InfoIcon, 2, nullptr));
    // Qualified call to the LookAndFeel_V2 implementation, bypassing this class's override, to get
    // the reference window.
    std::unique_ptr<juce::AlertWindow> base (laf.juce::LookAndFeel_V2::createAlertWindow (
        "Title", "Message", "OK", "Cancel", {}, juce::MessageBoxIconType::InfoIcon, 2, nullptr));

    EXPECT_EQ (ours->getBounds(), base->getBounds().expanded (25));
    ASSERT_EQ (ours->getNumButtons(), 2);

    // Children are paired by index, so both windows must create their children in the same order.
    for (int i = 0; i < ours->getNumChildComponents(); ++i)
    {
        if (dynamic_cast<juce::TextButton*> (ours->getChildComponent (i)) != nullptr)
        {
            EXPECT_EQ (ours->getChildComponent (i)->getBounds(), base->getChildComponent (i)->getBounds() + juce::Point<int> (25, 40));
        }
    }
}

TEST_F (Panels, LevelMeterLightsBlocksByLevel)
{
    laf.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    laf.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::black);

    // Seven blocks of 100 / 7 inside a 2-pixel border; 0.5 lights roundToInt (3.5) = 4.
    const auto image = lafkit::draw (102, 20, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawLevelMeter (g, 102, 20, 0.5f);
    });
    // Block width is 98 / 7 = 14, so centres are 2 + (i + 0.5) * 14. For example, i = 3 gives 51,
    // i = 4 gives 65 and i = 6 gives 93.
    const auto blockCentre = [] (int i) { return 2 + (int) ((i + 0.5f) * (98.0f / 7.0f)); };

    // Level 0.5 lights blocks 0 to 3 in the thumb colour.
    EXPECT_EQ (argb (image, blockCentre (3), 10), 0xffffffffu);
    // Unlit blocks read a red of about 128, not 255.
    EXPECT_NEAR (image.getPixelAt (blockCentre (4), 10).getRed(), 128, 1);
    EXPECT_NEAR (image.getPixelAt (blockCentre (6), 10).getRed(), 128, 1);

    const auto full = lafkit::draw (102, 20, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawLevelMeter (g, 102, 20, 1.0f);
    });
    // At level 1.0 every block is lit and the last one is pure opaque red.
    EXPECT_EQ (argb (full, blockCentre (6), 10), 0xffff0000u) << "the last block is red";
}
