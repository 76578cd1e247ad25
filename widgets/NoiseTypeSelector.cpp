/*
 * Draws three coloured rows, outlining the selected one and dimming the others. A release picks a
 * row by its height. selectRow is the one place the selection changes and onChange fires.
 */
#include "widgets/NoiseTypeSelector.h"

NoiseTypeSelector::NoiseTypeSelector()
{
    selectedRow = 1;
    setWantsKeyboardFocus (true);
}

void NoiseTypeSelector::selectRow (int row)
{
    // Out-of-range and unchanged rows fire nothing; this also ends echo loops with the attachment.
    if (row < 0 || row >= (int) rows.size() || row == selectedRow)
        return;

    selectedRow = row;
    if (onChange)
        onChange (row);
    repaint();
}

void NoiseTypeSelector::mouseUp (const juce::MouseEvent& e)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Row from the release height: for h = 90, y = 45 gives 1.5 → row 1. A release below the strip
    // gives 3 or more, and one above it gives 0 or less; jlimit clamps both.
    const int row = (int) (3.0f * e.position.y / (float) getHeight());
    selectRow (juce::jlimit (0, 2, row));
}

void NoiseTypeSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Three rows plus four 1 px lines fill the height: h = 94 gives r = 30, with rows starting at
    // y = 1, 32 and 63.
    const float r = (h - 4.0f) / 3.0f;

    g.fillAll (juce::Colour (0xaa7f7f7f));

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const float top = (float) i * (r + 1.0f);
        const juce::Rectangle<float> area { 1.0f, top + 1.0f, w - 2.0f, r };

        g.setColour (juce::Colour (rows[(size_t) i].argb));
        g.fillRect (area);

        if (i == selectedRow)
        {
            g.setColour (juce::Colours::black);
            // The selected row gets a black outline; the others get a translucent black layer over
            // their colour.
            g.drawRect (juce::Rectangle<float> { 0.5f, top + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (r + 1.0f, 0.0f) }, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (0x3b000000));
            g.fillRect (area);
        }

        g.setColour (juce::Colours::black);
        // Row names are 0.89 of the row height.
        g.setFont (juce::Font (0.89f * r));
        g.drawText (rows[(size_t) i].name, area, juce::Justification::centred, false);
    }
}
