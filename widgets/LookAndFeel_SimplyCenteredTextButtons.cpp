/*
 * Draws text buttons in one embedded typeface. The background is a rounded fill whose colour is
 * contrasted from the on-text colour. The text is fitted and centred at a height tied to the
 * button height. Disabled buttons are dimmed, and a highlighted button is blended toward a fixed
 * colour: by 0.2 for the background and by 0.5 for the text.
 */
#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

#include "widgets/EmbeddedFonts.h"

namespace quillmoor
{

LookAndFeel_SimplyCenteredTextButtons::LookAndFeel_SimplyCenteredTextButtons()
    : buttonTypeface (embeddedFontB.createTypeface()),
      buttonFont (juce::Font (buttonTypeface).withHeight (16.0f))
{
}

LookAndFeel_SimplyCenteredTextButtons::~LookAndFeel_SimplyCenteredTextButtons() = default;

juce::Typeface::Ptr LookAndFeel_SimplyCenteredTextButtons::getTypefaceForFont (const juce::Font&)
{
    // Every font request gets the button typeface, whatever font is asked for.
    return buttonTypeface;
}

void LookAndFeel_SimplyCenteredTextButtons::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                  const juce::Colour&,
                                                                  bool shouldDrawButtonAsHighlighted, bool)
{
    // The colour comes from the on-text colour; the background colour passed in is not used.
    auto colour = button.findColour (juce::TextButton::textColourOnId).contrasting (0.86f);

    if (! button.isEnabled())
        colour = twoThirds (colour);

    colour = colour.withAlpha ((juce::uint8) 0xe6);

    if (shouldDrawButtonAsHighlighted)
        colour = colour.interpolatedWith (juce::Colour (0xffff0000), 0.2f);

    g.setColour (colour);
    // Inset by half a pixel, with the size clamped at zero so that buttons under 1 pixel get no
    // negative dimensions.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, button.getWidth() - 1),
                            (float) juce::jmax (0, button.getHeight() - 1), 1.2f);
}

void LookAndFeel_SimplyCenteredTextButtons::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                            bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // For a 20-pixel button, r = round(2.8) = 3, so the font height is 17 and the text box starts
    // at y = 2.
    const int r = juce::roundToInt (0.14f * (float) h);
    const int fontHeight = h - r;

    g.setFont (buttonFont.withHeight ((float) fontHeight));

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId)
                      .withAlpha ((juce::uint8) (button.isEnabled() ? 0xff : 0x80));

    if (shouldDrawButtonAsHighlighted)
        colour = colour.interpolatedWith (juce::Colour (0xffff0000), 0.5f);

    // Buttons narrower than 5 pixels get no text, although the font is already set.
    if (w < 5)
        return;

    g.setColour (colour);
    // The text box is inset 2 pixels on each side and holds one line, which may be squeezed
    // horizontally down to 90%.
    g.drawFittedText (button.getButtonText(), 2, r - 1, w - 4, fontHeight, juce::Justification::centred, 1, 0.9f);
}

} // namespace quillmoor
