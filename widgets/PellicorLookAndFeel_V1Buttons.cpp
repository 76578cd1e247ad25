/*
 * Draws the look-and-feel's buttons: tick and cross shapes loaded from stored path data,
 * text-button backgrounds whose corners turn square where a button is connected to a neighbour,
 * and toggle buttons made of a tick box plus fitted text. drawToggleButton reaches drawTickBox
 * through a virtual call, so an override of drawTickBox also changes toggle buttons. Text-button
 * fonts come from embeddedFont, capped at 15.
 */
#include "widgets/PellicorLookAndFeel_V1.h"

namespace quillmoor
{

namespace
{
// Loads JUCE's binary path format, then scales it to fit, proportions kept, inside a box twice as
// wide as it is tall at the origin. For example, height 10 fits the shape inside 20 by 10.
juce::Path shapeScaledToHeight (const unsigned char* data, size_t size, float height)
{
    juce::Path path;
    path.loadPathFromData (data, size);
    path.scaleToFit (0, 0, height * 2.0f, height, true);
    return path;
}
} // namespace

juce::Path PellicorLookAndFeel_V1::getTickShape (float height)
{
    // The static table holds the bytes once; the path itself is rebuilt and rescaled on every
    // call.
    static const unsigned char pathData[] = {
        110,109,32,210,202,64,126,183,148,64,108,39,244,247,64,245,76,124,64,108,178,131,27,65,246,76,252,
        64,108,236,5,68,65,0,0,160,180,108,240,150,90,65,21,136,52,63,108,48,59,16,65,0,0,32,65,108,32,210,
        202,64,126,183,148,64,99,101,0,0 };

    return shapeScaledToHeight (pathData, sizeof (pathData), height);
}

juce::Path PellicorLookAndFeel_V1::getCrossShape (float height)
{
    // Same format and handling as the tick shape.
    static const unsigned char pathData[] = {
        110,109,51,51,255,66,0,0,0,0,108,205,204,13,67,51,51,99,65,108,0,0,170,66,205,204,141,66,108,51,179,
        13,67,52,51,255,66,108,0,0,255,66,205,204,13,67,108,205,204,141,66,0,0,170,66,108,52,51,99,65,51,179,
        13,67,108,0,0,0,0,51,51,255,66,108,205,204,98,66,204,204,141,66,108,0,0,0,0,51,51,99,65,108,51,51,
        99,65,0,0,0,0,108,205,204,141,66,205,204,98,66,108,51,51,255,66,0,0,0,0,99,101,0,0 };

    return shapeScaledToHeight (pathData, sizeof (pathData), height);
}

//==============================================================================
void PellicorLookAndFeel_V1::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& backgroundColour,
                                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    // A disabled button ignores the passed colour and uses mid grey; a button drawn as down shifts
    // the fill with contrasting (0.2).
    auto fill = button.isEnabled() ? backgroundColour : juce::Colour (0xff808080);

    if (shouldDrawButtonAsDown)
        fill = fill.contrasting (0.2f);

    // Inset one pixel on each side so the stroke stays inside the button; jmax keeps the size at
    // zero or more for buttons under 2 pixels.
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    constexpr float corner = 1.2f;

    const bool flatLeft = button.isConnectedOnLeft();
    const bool flatRight = button.isConnectedOnRight();

    // Corners are rounded only on sides that are not connected, so grouped buttons meet flush.
    // This path draws only fill and outline and returns early, which skips the corner marks and
    // the toggle square.
    if (flatLeft || flatRight)
    {
        juce::Path shape;
        shape.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), corner, corner,
                                   ! flatLeft, ! flatRight, ! flatLeft, ! flatRight);
        g.setColour (fill);
        g.fillPath (shape);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        return;
    }

    g.setColour (fill);
    g.fillRoundedRectangle (box, corner);

    const auto fw = (float) w;
    const auto fh = (float) h;

    // Tests the button's own state, not the shouldDrawButtonAsDown flag.
    if (button.getState() == juce::Button::buttonDown)
    {
        // Pressed: a plain frame with a small triangle in each corner.
        juce::Path marks;
        marks.addRectangle (box);
        // Each triangle has 2-pixel legs along the two edges of its corner, inset by one pixel.
        marks.addTriangle (1.0f, fh - 1.0f, 3.0f, fh - 1.0f, 1.0f, fh - 3.0f);
        marks.addTriangle (fw - 1.0f, fh - 1.0f, fw - 3.0f, fh - 1.0f, fw - 1.0f, fh - 3.0f);
        marks.addTriangle (1.0f, 1.0f, 3.0f, 1.0f, 1.0f, 3.0f);
        marks.addTriangle (fw - 1.0f, 1.0f, fw - 3.0f, 1.0f, fw - 1.0f, 3.0f);
        g.setColour (fill.contrasting (0.5f));
        g.strokePath (marks, juce::PathStrokeType (0.5f));
    }
    else
    {
        auto outline = button.findColour (juce::ComboBox::outlineColourId);

        // The outline brightens by 0.9 unless drawn as down, and by a further 0.1 when
        // highlighted.
        if (! shouldDrawButtonAsDown)
            outline = outline.brighter (0.9f);

        if (shouldDrawButtonAsHighlighted)
            outline = outline.brighter (0.1f);

        g.setColour (outline);
        g.drawRoundedRectangle (0.0f, 0.0f, fw, fh, 2.0f, 0.5f);
    }

    // A toggled-on button gets an orange square at the top left unless something is connected
    // below it. Its side is the inner height over 5, truncated: height 24 gives 22 / 5 = 4, and
    // any height under 7 gives 0.
    if (button.getToggleState() && ! button.isConnectedOnBottom())
    {
        const int n = juce::jmax (0, h - 2) / 5;
        g.setColour (juce::Colour (0xffffa500));
        g.fillRect (1, 1, n, n);
    }
}

juce::Font PellicorLookAndFeel_V1::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 95% of the height, capped at 15: a 12-pixel button gets 11.4, and from 16 pixels up the font
    // is 15.
    return embeddedFont (juce::jmin (15.0f, 0.95f * (float) buttonHeight));
}

void PellicorLookAndFeel_V1::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The tick box is 10% larger than the text: height 20 gives font 15 and a 16.5 box centred
    // vertically, starting at x 4.
    const float fontSize = juce::jmin (15.0f, 0.75f * (float) h);
    const float tickWidth = 1.1f * fontSize;

    drawTickBox (g, button, 4.0f, ((float) h - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Text starts 10 pixels after the rounded box width, which leaves a 6-pixel gap after the box
    // at x 4. The width clamp keeps the text area at zero or more on narrow buttons.
    const int textX = juce::roundToInt (tickWidth) + 10;
    g.drawFittedText (button.getButtonText(), textX, 0, juce::jmax (2, w - textX) - 2, h,
                      juce::Justification::centredLeft, 10);
}

void PellicorLookAndFeel_V1::drawTickBox (juce::Graphics& g, juce::Component& component,
                                          float x, float y, float w, float h, bool ticked, bool,
                                          bool, bool)
{
    // The enabled, highlighted and down flags are ignored; the frame always uses
    // tickDisabledColourId.
    constexpr float corner = 4.0f;

    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);

    // A filled box instead of a tick, in the same colour whether enabled or not.
    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        // The fill is inset one pixel so it sits inside the 1-pixel frame.
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), corner);
    }
}

} // namespace quillmoor
