#include "presets/panels/ClickUndo.h"
#include "presets/panels/PresetPanelColours.h"

namespace quillmoor
{
ClickUndo::ClickUndo (const juce::String& name, bool isUndo)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground), undo (isUndo)
{
    icon.setPath (makeIconPath (undo));
    setImages (&icon);
}

ClickUndo::~ClickUndo() = default;

juce::Path ClickUndo::makeIconPath (bool isUndo)
{
    // Centre line of the band: right along y 17, half a turn up around (15, 12), left along y 7.
    juce::Path line;
    line.startNewSubPath (8.0f, 17.0f);
    line.lineTo (15.0f, 17.0f);
    line.addCentredArc (15.0f, 12.0f, 5.0f, 5.0f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    line.lineTo (3.2f, 7.0f);
    // The arrowhead's two strokes meet at the tip.
    line.startNewSubPath (7.5f, 3.5f);
    line.lineTo (3.2f, 7.0f);
    line.lineTo (7.5f, 10.5f);

    juce::Path outline;
    juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, line);
    outline.setUsingNonZeroWinding (true);

    if (! isUndo)
        outline.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));

    return outline;
}

void ClickUndo::colourChanged()
{
    auto& lf = getLookAndFeel();
    derivePanelColours (&lf);

    const auto fill = specifiedColourOrBlack (lf, juce::TextButton::textColourOffId).withAlpha (1.0f);
    // The button draws a copy of the icon, so the copy is taken again.
    icon.setFill (fill);
    setImages (&icon);
    repaint();
}

void ClickUndo::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    auto colour = specifiedColourOrBlack (getLookAndFeel(), juce::TextButton::buttonColourId);
    if (highlighted)
        colour = colour.interpolatedWith (juce::Colours::red, 0.2f);
    g.fillAll (colour);
}

juce::Rectangle<float> ClickUndo::getImageBounds() const
{
    return { 0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1) };
}
}
