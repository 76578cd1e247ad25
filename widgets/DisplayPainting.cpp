/*
 * Builds the displays' faded gradients: edgeFade puts the colour at the midpoint between two
 * transparent end stops and, when asked, scales the alpha of every stop.
 */
#include "widgets/DisplayPainting.h"

namespace quillmoor
{
    juce::ColourGradient DisplayPainting::edgeFade (juce::Colour centre, float width, float alphaScale)
    {
        juce::ColourGradient gradient (juce::Colours::transparentBlack, 0.0f, 0.0f,
                                       juce::Colours::transparentBlack, width, 0.0f, false);
        gradient.addColour (0.5, centre);
        // Skipped at 1 so that the default makes no rounding pass.
        if (alphaScale != 1.0f)
            scaleAlpha (gradient, alphaScale);
        return gradient;
    }

    void DisplayPainting::scaleAlpha (juce::ColourGradient& gradient, float factor)
    {
        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            const auto c = gradient.getColour (i);
            // Alpha 200 with factor 1.5 gives 300, which is clamped to 255.
            const int alpha = juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor));
            gradient.setColour (i, c.withAlpha ((juce::uint8) alpha));
        }
    }
}
