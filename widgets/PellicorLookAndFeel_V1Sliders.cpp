/*
 * Draws this look-and-feel's linear sliders and supplies their layout, step buttons and popup
 * font. drawLinearSlider sends the bar styles to drawBar, a filled rectangle with a flat thumb.
 * Every other linear style gets a stroked track, a value line, and either a boxed thumb or a pair
 * of glass pointers from drawGlassPointer. getSliderThumbRadius sizes the boxed thumb and also
 * sets how far getSliderLayout indents the slider bounds, so a thumb at either end stays inside
 * the component. thumbShadow is shared by the bar thumb and the boxed thumb.
 */
#include "widgets/PellicorLookAndFeel_V1.h"

#include <cmath>

namespace quillmoor
{

namespace
{
// One shadow, radius 2 with no offset, shared by drawBar's thumb and drawLinearSlider's boxed
// thumb.
const juce::DropShadow thumbShadow { juce::Colour (0xe6000000), 2, {} };

// The bar style: a filled value rectangle with a flat thumb at its end; bars whose range
// starts a little below zero grow from the middle.
void drawBar (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    // W and H are the interior inside a 1-pixel frame; jmax keeps them at zero, not negative, for
    // components narrower than 2 pixels.
    const auto W = (float) juce::jmax (0, width - 2);
    const auto H = (float) juce::jmax (0, height - 2);
    // Squeezes the pixel position so the 4-pixel thumb fits at the ends, e.g. width 102 gives W
    // 100, and sliderPos 50 becomes p = 96 * 50 / 100 + 1 = 49; a zero-width interior falls back
    // to 1 rather than dividing by zero.
    const float p = W > 0.0f ? (W - 4.0f) * sliderPos / W + 1.0f : 1.0f;

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (fx + 1.0f, fy + 1.0f, W, H);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.drawRoundedRectangle (fx, fy, W + 2.0f, H + 2.0f, 2.0f, 1.0f);

    // Orientation is taken from the shape of the area, not from the style.
    const bool vertical = height > width;
    juce::Rectangle<float> value;
    float verticalTop = 0.0f;   // the top of the value rectangle, where a vertical bar's thumb sits

    if (vertical)
    {
        // Grows upwards from the bottom edge to the value.
        const float originY = fy + fh - 1.0f;
        // This reduces to sliderPos + 2 * fy - 1, e.g. y 0, height 100, sliderPos 30 gives originY
        // 99 and verticalTop 29, so the value rectangle runs from 29 down to 99.
        verticalTop = originY + (sliderPos + fy - fh);
        // jmin and abs keep the rectangle's height non-negative even when verticalTop ends up
        // below originY.
        value = juce::Rectangle<float> (fx + 0.5f, juce::jmin (originY, verticalTop), fw - 1.0f,
                                        std::abs (verticalTop - originY));
    }
    else
    {
        value = { fx, fy + 0.5f, p - fx, fh - 1.0f };
    }

    const double rangeStart = slider.getMinimum();
    // Only horizontal bars whose minimum lies strictly between -10 and 0 count as bipolar; a range
    // of -1..1 qualifies, but -24..24 and 0..1 do not.
    const bool bipolar = rangeStart > -10.0 && rangeStart < 0.0 && height < width;

    if (bipolar)
    {
        const float half = 0.5f * fw;
        // f is the signed offset from the middle in the range -1..1, e.g. fw 100 and p 75 give f =
        // 0.5.
        const float f = 2.0f * (p / fw - 0.5f);
        // Trace with fw 100 (W 98, half 50, rightEnd 48): for f 0.5 the fill starts at 50 with
        // width 48 - (25 + 1) = 22; for f -0.5 it starts at 25 with width 48 - 25 = 23.
        const float rightEnd = juce::jmax (0.0f, W - half);

        if (f > 0.0f)
            value = { fx + half, fy + 1.0f, juce::jmax (0.0f, rightEnd - ((1.0f - f) * half + 1.0f)), H };
        else
            value = { fx + (f + 1.0f) * half, fy + 1.0f, juce::jmax (0.0f, rightEnd - (f + 1.0f) * half), H };
    }

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRect (value);

    // Keep the value text clear of the bar's end.
    if (height < width)
        if (auto* label = dynamic_cast<juce::Label*> (slider.getChildComponent (0)))
            label->setJustificationType (sliderPos <= (float) (width / 2) ? juce::Justification::centredRight
                                                                          : juce::Justification::centredLeft);

    juce::Rectangle<float> thumb;

    if (bipolar || height < width)
    {
        // A bipolar thumb sits on the fill's outer end, the right edge when p is right of the
        // middle and the left edge otherwise. Plain horizontal bars always use the right edge.
        const float tx = bipolar ? (p > fw * 0.5f ? value.getRight() : value.getX()) : value.getRight();
        // A 4-pixel-wide thumb centred on tx, spanning the full height.
        thumb = { tx - 2.0f, 1.0f, 4.0f, fh };
    }
    else
    {
        // A vertical thumb is 6 pixels tall and starts 4 above the fill's top. If it would pass
        // the interior's bottom it is shortened to end there, and it is never placed above the
        // interior's top.
        const float bottom = fy + 1.0f + H;
        float ty = verticalTop - 4.0f;
        float thumbHeight = 6.0f;

        // E.g. y 0, H 98: bottom is 99, and verticalTop 99 gives ty 95, which would reach 101, so
        // the thumb is cut to 4 pixels tall.
        if (ty + 6.0f > bottom)
        {
            ty = juce::jmin (bottom, ty);
            thumbHeight = bottom - ty;
        }

        ty = juce::jmax (ty, fy + 1.0f);
        thumb = { value.getX() - 0.1f, ty, fw - 1.0f, thumbHeight };
    }

    // Disabled bars get a flat grey thumb with no shadow and skip the thumb colour.
    if (! slider.isEnabled())
    {
        g.setColour (juce::Colour (0x80808080));
        g.fillRoundedRectangle (thumb, 2.0f);
        return;
    }

    // DropShadow needs an integer rectangle, so the thumb is rounded to the nearest pixels first.
    thumbShadow.drawForRectangle (g, thumb.toNearestInt());
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (thumb, 2.0f);
}
} // namespace

// sliderPos, minSliderPos and maxSliderPos arrive as pixel positions along the slider, not as
// values. The bar styles return after drawBar, so none of the code below (including the alpha
// change at the end) runs for them.
void PellicorLookAndFeel_V1::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        drawBar (g, x, y, width, height, sliderPos, slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    const bool threeValue = style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;

    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const float d = horizontal ? fh : fw;
    // Tracks thinner than 8 pixels across get 35 % of that size, and wider ones a fixed 2.8, e.g.
    // d 6 gives 2.1; at d 8 both rules give 2.8, so the width changes without a jump.
    const float trackWidth = 0.25f * d < 2.0f ? 0.35f * d : 2.8f;

    const juce::Point<float> trackStart = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f)
                                                     : juce::Point<float> (fx + fw * 0.5f, fy + fh);
    const juce::Point<float> trackEnd = horizontal ? juce::Point<float> (fx + fw, fy + fh * 0.5f)
                                                   : juce::Point<float> (fx + fw * 0.5f, fy);

    juce::Path background;
    background.startNewSubPath (trackStart);
    background.lineTo (trackEnd);
    // The darkened background colour is forced fully opaque, whatever alpha the slider's colour
    // carries.
    g.setColour (slider.findColour (juce::Slider::backgroundColourId).darker (0.9f).withAlpha ((juce::uint8) 0xff));
    g.strokePath (background, { trackWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::square });

    // Turns a pixel position along the slider into a point on the track's centre line.
    const auto along = [&] (float pos)
    {
        return horizontal ? juce::Point<float> (pos, fh * 0.5f) : juce::Point<float> (fw * 0.5f, pos);
    };

    juce::Point<float> minPoint, endPoint, thumbPoint;

    if (twoValue || threeValue)
    {
        minPoint = along (minSliderPos);
        // A three-value slider's line runs from the minimum to the current value, not to the
        // maximum.
        endPoint = threeValue ? along (sliderPos) : along (maxSliderPos);
        thumbPoint = along (sliderPos);
    }
    else
    {
        thumbPoint = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                : juce::Point<float> (fx + fw * 0.5f, sliderPos);
        endPoint = thumbPoint;
        // Single-value sliders normally fill from the track start; horizontal ones whose range
        // crosses zero instead fill from midway between minSliderPos and maxSliderPos, at the
        // thumb's height.
        minPoint = trackStart;

        // A range across zero: the track grows from the position of the value 0.
        if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0 && height < width)
            minPoint = { (minSliderPos + maxSliderPos) * 0.5f, thumbPoint.y };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (endPoint);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::square });

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);

    // Two-value sliders get only the pointers below; single- and three-value sliders get the boxed
    // thumb.
    if (! twoValue)
    {
        const auto thumbSize = (float) (2 * getSliderThumbRadius (slider));
        // The thumb is 70 % as long along the track as across it, e.g. radius 6 on a horizontal
        // slider gives an 8.4 by 12 box.
        const auto thumb = (horizontal ? juce::Rectangle<float> (0.7f * thumbSize, thumbSize)
                                       : juce::Rectangle<float> (thumbSize, 0.7f * thumbSize))
                               .withCentre (thumbPoint);

        juce::Path thumbShape;
        thumbShape.addRoundedRectangle (thumb, 0.9f);
        thumbShadow.drawForPath (g, thumbShape);

        g.setColour (twoThirds (thumbColour));
        g.fillPath (thumbShape);
        g.setColour (juce::Colour (0xff111111));
        g.strokePath (thumbShape, juce::PathStrokeType (0.5f));

        g.setColour (thumbColour);
        // A 2-pixel stripe in the full thumb colour crosses the thumb's centre, perpendicular to
        // the track.
        g.fillRect (horizontal ? juce::Rectangle<float> (thumb.getCentreX() - 1.0f, thumb.getY(), 2.0f, thumb.getHeight())
                               : juce::Rectangle<float> (thumb.getX(), thumb.getCentreY() - 1.0f, thumb.getWidth(), 2.0f));
    }

    if (twoValue || threeValue)
    {
        // E.g. d 20 gives trackWidth 2.8, sr 2.8 and a pointer square of 5.6.
        const float sr = juce::jmin (trackWidth, 0.4f * d);
        const float diameter = 2.0f * trackWidth;

        if (horizontal)
        {
            // Direction counts quarter turns of an upward tip: 2 points down from above the track,
            // 4 points up from below it; the vertical pair, 1 and 3, point right and left.
            drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + fh * 0.5f - diameter),
                              diameter, thumbColour, 2);
            drawGlassPointer (g, maxSliderPos - trackWidth, juce::jmin (fy + fh - diameter, fy + fh * 0.5f),
                              diameter, thumbColour, 4);
        }
        else
        {
            drawGlassPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - diameter), minSliderPos - trackWidth,
                              diameter, thumbColour, 1);
            drawGlassPointer (g, juce::jmin (fx + fw - diameter, fx + fw * 0.5f), maxSliderPos - sr,
                              diameter, thumbColour, 3);
        }
    }

    // Disabled sliders fade as a whole (setAlpha repaints only on a change).
    slider.setAlpha (slider.isEnabled() ? 1.0f : 0.4f);
}

// Builds a pentagon in the square at (x, y) with its tip at the top centre and shoulders 60 %
// down, turns it by direction quarter turns about the square's centre, and fills it flat with no
// glass shading.
void PellicorLookAndFeel_V1::drawGlassPointer (juce::Graphics& g, float x, float y, float diameter,
                                               const juce::Colour& colour, int direction)
{
    juce::Path p;
    p.startNewSubPath (x + diameter * 0.5f, y);
    p.lineTo (x + diameter, y + diameter * 0.6f);
    p.lineTo (x + diameter, y + diameter);
    p.lineTo (x, y + diameter);
    p.lineTo (x, y + diameter * 0.6f);
    p.closeSubPath();

    p.applyTransform (juce::AffineTransform::rotation ((float) direction * juce::MathConstants<float>::halfPi,
                                                       x + diameter * 0.5f, y + diameter * 0.5f));
    g.setColour (colour);
    g.fillPath (p);
}

int PellicorLookAndFeel_V1::getSliderThumbRadius (juce::Slider& slider)
{
    // Half the cross dimension, capped at 6, e.g. a horizontal slider 8 high gives 4, and one 40
    // high gives 6.
    return juce::jmin (6, (int) (0.5f * (float) (slider.isHorizontal() ? slider.getHeight() : slider.getWidth())));
}

juce::Button* PellicorLookAndFeel_V1::createSliderButton (juce::Slider&, bool isIncrement)
{
    // The button is the slider's child and draws through the slider's look-and-feel (this
    // one), so it holds no reference of its own that could outlive this object.
    auto* button = new juce::TextButton (juce::String (juce::CharPointer_UTF8 (isIncrement ? "\xc2\xbb" : "\xc2\xab")));
    // Both colours come from the current V4 colour scheme: the menu background fills the button
    // and the highlighted fill colours its text.
    button->setColour (juce::TextButton::buttonColourId,
                       currentColourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::menuBackground));
    button->setColour (juce::TextButton::textColourOffId,
                       currentColourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill));
    return button;
}

juce::Font PellicorLookAndFeel_V1::getSliderPopupFont (juce::Slider&)
{
    // A fixed 14-unit embedded font for the value popup, whatever the slider's size.
    return embeddedFont (14.0f);
}

juce::Slider::SliderLayout PellicorLookAndFeel_V1::getSliderLayout (juce::Slider& slider)
{
    // As JUCE's own layout, but with less space kept free for the slider beside its box.
    const auto textBoxPos = slider.getTextBoxPosition();
    const bool sideBox = textBoxPos == juce::Slider::TextBoxLeft || textBoxPos == juce::Slider::TextBoxRight;
    // A box beside the slider leaves at least 15 pixels of width, and one above or below at least
    // 8 of height, e.g. width 100 with textBoxWidth 90 on the left gives a box 85 wide.
    const int minXSpace = sideBox ? 15 : 0;
    const int minYSpace = sideBox ? 0 : 8;

    const auto local = slider.getLocalBounds();
    const int boxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), local.getWidth() - minXSpace));
    const int boxHeight = juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), local.getHeight() - minYSpace));

    juce::Slider::SliderLayout layout;

    if (textBoxPos != juce::Slider::NoTextBox)
    {
        if (slider.isBar())
        {
            // A bar's text box covers the whole component, so the value is drawn over the bar.
            layout.textBoxBounds = local;
        }
        else
        {
            // Left and right boxes sit at the matching edge and above and below boxes at the top
            // or bottom edge; on the other axis the box is centred.
            const int bx = textBoxPos == juce::Slider::TextBoxLeft    ? 0
                         : textBoxPos == juce::Slider::TextBoxRight   ? local.getWidth() - boxWidth
                                                                      : (local.getWidth() - boxWidth) / 2;
            const int by = textBoxPos == juce::Slider::TextBoxAbove   ? 0
                         : textBoxPos == juce::Slider::TextBoxBelow   ? local.getHeight() - boxHeight
                                                                      : (local.getHeight() - boxHeight) / 2;
            layout.textBoxBounds = { bx, by, boxWidth, boxHeight };
        }
    }

    layout.sliderBounds = local;

    if (slider.isBar())
    {
        // Bars take a 1-pixel inset only, with no room cut for the box or the thumb.
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    if (textBoxPos == juce::Slider::TextBoxLeft)        layout.sliderBounds.removeFromLeft (boxWidth);
    else if (textBoxPos == juce::Slider::TextBoxRight)  layout.sliderBounds.removeFromRight (boxWidth);
    else if (textBoxPos == juce::Slider::TextBoxAbove)  layout.sliderBounds.removeFromTop (boxHeight);
    else if (textBoxPos == juce::Slider::TextBoxBelow)  layout.sliderBounds.removeFromBottom (boxHeight);

    // Indenting by the thumb radius lets a thumb centred on either end stay inside the bounds;
    // sliders that are neither horizontal nor vertical keep their full bounds.
    const int thumbIndent = getSliderThumbRadius (slider);

    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbIndent, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbIndent);

    return layout;
}

} // namespace quillmoor
