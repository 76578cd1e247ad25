/*
 * Extends V1 with its own typeface lookup and drawing for button text, popup menu items, rotary
 * knobs, slider value boxes and call-out boxes. Fonts named as the default sans-serif resolve to
 * the stored sansTypeface, and all others go to a separate plain V4 member. The knob switches to a
 * small ring drawing when its radius is 8 or less. Call-out boxes render their shadow once into
 * the caller's image and reuse it on later paints.
 */
#include "widgets/PellicorLookAndFeel_V2.h"

namespace quillmoor
{

// V1 has already made the embedded face the default sans-serif and installed the dark scheme.
PellicorLookAndFeel_V2::PellicorLookAndFeel_V2()
    : sansTypeface (embeddedTypeface)
{
}

PellicorLookAndFeel_V2::~PellicorLookAndFeel_V2() = default;

// Only a font whose typeface name matches the default sans-serif name gets sansTypeface. Any other
// font is resolved by the separate plainLookAndFeel object, not by this class's chain.
juce::Typeface::Ptr PellicorLookAndFeel_V2::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return sansTypeface;

    return plainLookAndFeel.getTypefaceForFont (font);
}

//==============================================================================
void PellicorLookAndFeel_V2::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    g.setFont (getTextButtonFont (button, h));

    // Toggled-on buttons use the on colour. Disabled buttons then halve its alpha, and
    // highlighting brightens whatever results, so a disabled, highlighted button gets both.
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    if (shouldDrawButtonAsHighlighted)
        colour = colour.brighter (0.5f);

    // Below 3 pixels the text area left after the 1-pixel side insets would have no width.
    if (w < 3)
        return;

    g.setColour (colour);
    // The vertical indent is 0 for heights under 5 and 1 otherwise, e.g. h 20 gives round(2)
    // capped to 1.
    const int yIndent = juce::jmin (1, juce::roundToInt (0.1f * (float) h));
    // Squeezed to 70 % at most: the panel's 12-unit "ON" toggles need about 74 % in our face,
    // and an ellipsis there would say nothing.
    g.drawFittedText (button.getButtonText(), 1, yIndent, w - 2, h - 2 * yIndent,
                      juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
void PellicorLookAndFeel_V2::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                bool hasSubMenu, const juce::String& text, const juce::String&,
                                                const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();

    if (isSeparator)
    {
        const int hh = juce::jmax (0, h);
        // E.g. h 9 puts the 1-pixel line at y + 4, inset 5 pixels on each side; jmin keeps the
        // line inside the item when h is tiny.
        const int s = juce::jmin (hh, juce::roundToInt (0.5f * (float) hh - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (x + 5, y + s, juce::jmax (0, w - 10), juce::jmin (1, hh - s));
        return;
    }

    // A colour passed by the caller takes over from the menu's text colour for the frame and the
    // text.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    // Every item carries a hairline frame.
    g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
    // The frame is drawn before the highlight fill, so a highlighted, active item covers its own
    // frame.
    g.drawRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, (float) juce::jmax (0, w - 1),
                            (float) juce::jmax (0, h - 1), 2.0f, 0.1f);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is a twentieth of the width, up to 5, e.g. w 60 gives 3.
    const int inset = juce::jmin (5, w / 20);
    juce::Rectangle<int> r (x + inset, y, juce::jmax (0, w - 2 * inset), h);

    // The text follows the item height, so taller menu rows get larger text.
    const float itemFontHeight = (float) h / 1.05f;
    g.setFont (getPopupMenuFont().withHeight (itemFontHeight));

    // A square as wide as the font height is always taken from the left, so text lines up whether
    // or not the item has an icon or tick.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (itemFontHeight))).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Only items with an icon get an extra half-font gap before the text.
        r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (0.5f * itemFontHeight)));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is drawn only when there is no icon, scaled into the icon square narrowed by a
        // fifth of its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the standard popup font's ascent, not from the row-sized
        // item font; its strip is taken off the right of the text area.
        const float arrow = 0.6f * getPopupMenuFont().getAscent();
        const auto ax = (float) r.removeFromRight (juce::jmin (r.getWidth(), (int) arrow)).getX();
        const auto cy = (float) (y + h / 2);

        juce::Path path;
        path.startNewSubPath (ax, cy - arrow * 0.5f);
        path.lineTo (ax + arrow * 0.6f, cy);
        path.lineTo (ax, cy + arrow * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // Shortcut texts are not shown.
    r.removeFromRight (juce::jmin (3, r.getWidth()));
    // The text is fitted onto one line in what remains of the row.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
}

//==============================================================================
void PellicorLookAndFeel_V2::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                               juce::Slider& slider)
{
    // The knob radius is half the smaller side less 2, centred in the area; toAngle interpolates
    // linearly between the start and end angles.
    const float r = juce::jmin ((float) width * 0.5f, (float) height * 0.5f) - 2.0f;
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging() && enabled;
    const auto thumb = slider.findColour (juce::Slider::thumbColourId).withLightness (hover ? 0.81f : 0.62f);
    const auto place = juce::AffineTransform::rotation (toAngle).translated (cx, cy);

    // Areas whose smaller side is 20 pixels or less give a radius of 8 or less and take this
    // branch, e.g. 20 by 20 gives exactly 8.
    if (r <= 8.0f)
    {
        // Too small for the full knob: a ring with a line to the value.
        juce::Path ring;
        // A ring of radius 0.8r stroked 0.2r wide, plus a line from the centre straight up to r;
        // place then turns both to the value angle.
        ring.addEllipse (-0.8f * r, -0.8f * r, 1.6f * r, 1.6f * r);
        juce::Path small;
        juce::PathStrokeType (0.2f * r).createStrokedPath (small, ring);
        small.addLineSegment ({ 0.0f, 0.0f, 0.0f, -r }, 0.2f * r);
        small.applyTransform (place);

        if (! enabled)
        {
            g.setColour (juce::Colour (0xff808080));
            g.fillPath (small);
            return;
        }

        juce::DropShadow (juce::Colour (0x80000000), 1, {}).drawForPath (g, small);
        g.setColour (thumb);
        g.fillPath (small);
        return;
    }

    juce::Path track;
    // The track is a thin ring over the whole rotary range, its inner edge at 90 % of the radius.
    track.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, rotaryStartAngle, rotaryEndAngle, 0.9f);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (track);

    // Pitch offsets and ranges reaching below zero draw their arc from the top outwards.
    const auto id = slider.getComponentID();
    // Any range with a negative minimum counts as bipolar, as does any component ID containing
    // either fixed marker, whatever its range.
    const bool bipolar = id.containsIgnoreCase ("ps1") || id.containsIgnoreCase ("pe1") || slider.getMinimum() < 0.0;
    // twoPi points the same way as 0, straight up, so a bipolar arc runs from the top to the value
    // rather than from the range's start.
    const float arcStart = bipolar ? juce::MathConstants<float>::twoPi : rotaryStartAngle;

    juce::Path arc;
    arc.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, arcStart, toAngle, 0.9f);
    // The fill is fully opaque while hovered and at alpha 230 (0.9 of 255, rounded) otherwise;
    // disabled knobs use a fixed half-transparent grey.
    g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                               .withAlpha ((juce::uint8) (hover ? 0xff : juce::roundToInt (0.9f * 255.0f)))
                         : juce::Colour (0x80808080));
    g.fillPath (arc);

    // The shaft runs along negative x; rotating by toAngle plus about a quarter turn makes angle 0
    // point straight up, as in the small branch.
    const juce::Line<float> shaft (0.2f * r, 0.0f, -0.99f * r, 0.0f);
    const auto fw = (float) width;

    juce::Path pointer;
    pointer.addArrow (shaft.withShortenedStart (juce::jmin (0.32f * fw, shaft.getLength())),
                      0.05f * fw, 0.06f * fw, 0.06f * fw);
    // E.g. width 100 and r 48 give a hub of 9.6 + 16 = 25.6, so the 23-unit cap drawn last leaves
    // a 2.6-pixel rim visible.
    const float hub = 0.2f * r + 0.16f * fw;
    pointer.addEllipse (-hub, -hub, 2.0f * hub, 2.0f * hub);
    pointer.applyTransform (juce::AffineTransform::rotation (toAngle + 1.5708f).translated (cx, cy));

    g.setColour (juce::Colour (0xff111111));
    // The dark outline is stroked before the fill, so the fill covers its inner half.
    g.strokePath (pointer, juce::PathStrokeType (1.1f));

    if (enabled)
    {
        // The wide, radius-14 shadow is drawn only for enabled knobs.
        juce::DropShadow (juce::Colours::black, 14, {}).drawForPath (g, pointer);
        g.setColour (thumb);
    }
    else
    {
        g.setColour (juce::Colour (0x80808080));
    }

    g.fillPath (pointer);

    const float cap = 0.23f * fw;
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    // The cap covers the pointer's centre in the slider's background colour, edged with a faint
    // 0.1 outline.
    g.fillEllipse (cx - cap, cy - cap, 2.0f * cap, 2.0f * cap);
    g.setColour (juce::Colour (0x88111111));
    g.drawEllipse (cx - cap, cy - cap, 2.0f * cap, 2.0f * cap, 0.1f);
}

juce::Label* PellicorLookAndFeel_V2::createSliderTextBox (juce::Slider& slider)
{
    // Starts from the base V2 text box. Non-bar sliders with the box on the right then get a
    // 1-pixel border and left alignment, and every box's text takes the accent colour at alpha
    // 0xb0.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);

    if (! slider.isBar() && slider.getTextBoxPosition() == juce::Slider::TextBoxRight)
    {
        label->setBorderSize ({ 1, 1, 1, 1 });
        label->setJustificationType (juce::Justification::left);
    }

    label->setColour (juce::Label::textColourId, accentColour.withAlpha ((juce::uint8) 0xb0));
    return label;
}

//==============================================================================
void PellicorLookAndFeel_V2::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g,
                                                       const juce::Path& path, juce::Image& cachedImage)
{
    // The shadow is rendered only while the caller's image is empty, sized to the whole box, and
    // reused on later paints.
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colour (0xb2000000), 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // The same dark box in both schemes.
    g.setColour (juce::Colour (0xe63b3b3b));
    g.fillPath (path);
    g.setColour (juce::Colour (0xccffffff));
    // A 2-pixel, mostly opaque white border is drawn over the filled shape.
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

// A fixed 10-pixel border round the call-out content.
int PellicorLookAndFeel_V2::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 10; }

// Fixed 5-pixel rounded corners for the call-out box.
float PellicorLookAndFeel_V2::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 5.0f; }

} // namespace quillmoor
