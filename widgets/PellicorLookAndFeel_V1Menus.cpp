/*
 * Draws menu bars and their items, combo boxes, labels and tooltips. positionComboBoxText sizes
 * the combo box label with getComboBoxFont and leaves room for the bars drawn by drawComboBox.
 * getTooltipBounds measures the tooltip and drawTooltip draws it, both through layoutTooltipText,
 * so the window size matches the drawn text. Tooltips use a bold default font of
 * tooltipFontHeight, not the embedded face.
 */
#include "widgets/PellicorLookAndFeel_V1.h"

namespace quillmoor
{

juce::Font PellicorLookAndFeel_V1::getPopupMenuFont()
{
    return embeddedFont (14.0f);
}

void PellicorLookAndFeel_V1::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                                    juce::MenuBarComponent& menuBar)
{
    // Button colour at alpha 0x66. One-pixel rules at the top and bottom use a contrasting shade,
    // then the rows between get a vertical gradient that darkens by 0.2.
    const auto colour = menuBar.findColour (juce::TextButton::buttonColourId).withAlpha ((juce::uint8) 0x66);
    juce::Rectangle<int> r (width, height);

    g.setColour (colour.contrasting (0.15f));
    g.fillRect (r.removeFromTop (1));
    g.fillRect (r.removeFromBottom (1));

    g.setGradientFill (juce::ColourGradient::vertical (colour, 0.0f, colour.darker (0.2f), (float) height));
    g.fillRect (r);
}

void PellicorLookAndFeel_V1::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                              const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                              bool, juce::MenuBarComponent& menuBar)
{
    // A disabled bar draws its items in half-faded off-text with no highlight; an open or hovered
    // item fills its whole cell with the on colour.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::TextButton::buttonOnColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    // Limited to a single line.
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
void PellicorLookAndFeel_V1::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                           int, int, int, int, juce::ComboBox& box)
{
    // Square corners when the box sits inside a ChoicePropertyComponent; otherwise 1-pixel
    // rounding.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 1.0f;

    // The background is derived from the text colour with contrasting (0.9), so the text stays
    // readable whatever its colour.
    g.setColour (box.findColour (juce::ComboBox::textColourId).contrasting (0.9f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Stroked at half-pixel offsets so the 1-pixel line falls on whole pixels.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1),
                            corner, 1.0f);

    // Three short bars at the right instead of an arrow.
    const float u = (float) height / 7.0f;
    // The bars are 6 wide, start 8 from the right and take the 2nd, 4th and 6th sevenths of the
    // height: height 21 gives bars 3 tall at y 3, 9 and 15. Alpha is 0xe6 when enabled and 0x33
    // when disabled.
    const auto left = (float) (width - 8);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));

    for (const float top : { u, 3.0f * u, 5.0f * u })
        g.fillRect (left, top, 6.0f, u);
}

juce::Font PellicorLookAndFeel_V1::getComboBoxFont (juce::ComboBox& box)
{
    // Capped at 12: a 10-pixel box gets 9.5.
    return embeddedFont (juce::jmin (12.0f, 0.95f * (float) box.getHeight()));
}

void PellicorLookAndFeel_V1::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 8 pixels at the right for the bars from drawComboBox and a 1-pixel margin elsewhere.
    label.setBounds (1, 1, box.getWidth() - 8, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void PellicorLookAndFeel_V1::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    auto font = getLabelFont (label);
    // Label text is drawn at 90% of getLabelFont's height.
    font.setHeight (font.getHeight() * 0.9f);

    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Allows as many lines as whole font heights fit, at least one: an area 40 high with a
        // 13.5 font gives 2 lines.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        // The frame is drawn over the text, faded with the same alpha as the text on disabled
        // labels.
        g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
        return;
    }

    // While editing, the editor gets a background that the label's text colour reads on.
    if (auto* editor = label.getCurrentTextEditor())
    {
        // Text with perceived brightness of at least 0.5 gets a black editor; darker text gets
        // white.
        const bool light = label.findColour (juce::Label::textColourId).getPerceivedBrightness() >= 0.5f;

        // Only on change: both calls repaint the editor, which would paint the label again.
        const auto background = light ? juce::Colours::black : juce::Colours::white;

        if (editor->findColour (juce::TextEditor::backgroundColourId) != background)
            editor->setColour (juce::TextEditor::backgroundColourId, background);

        if (editor->getFont() != label.getFont())
            editor->applyFontToAllText (label.getFont());
    }
}

//==============================================================================
juce::TextLayout PellicorLookAndFeel_V1::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    // A bold font with no typeface set, not embeddedTypeface.
    s.append (text, juce::Font (tooltipFontHeight, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Balanced wrapping spreads the words evenly over the lines it needs instead of filling each
    // line to maxTooltipWidth.
    layout.createLayoutWithBalancedLineLengths (s, (float) maxTooltipWidth);
    return layout;
}

juce::Rectangle<int> PellicorLookAndFeel_V1::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    // Only the size is used here, so the colour does not matter.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // drawTooltip insets the text by 4 pixels on each side, so these sizes leave 6 pixels of slack
    // across and 2 down; the sum is truncated.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 10.0f);

    // Open away from the nearer edge, so the tip never sits under the mouse.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    // For example, in a parent 1000 wide with a 200-wide tip, mouse x 700 gives x = 700 - 212 =
    // 488 and mouse x 300 gives 324. constrainedWithin then moves the box back inside the parent
    // and shrinks it only if it is larger.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void PellicorLookAndFeel_V1::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Uses the look-and-feel's own colours, not a component's.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> (4.0f, 4.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 8)));
}

} // namespace quillmoor
