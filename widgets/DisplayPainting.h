#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
    // Drawing shared by the small displays.
    struct DisplayPainting
    {
        // Horizontal gradient over a width: transparent at both ends, the colour in the middle,
        // every stop's alpha multiplied by alphaScale (rounded, at most 255).
        static juce::ColourGradient edgeFade (juce::Colour centre, float width, float alphaScale = 1.0f);

        // Multiplies the alpha of every stop of a gradient (rounded, at most 255).
        static void scaleAlpha (juce::ColourGradient& gradient, float factor);

        // Mitered joints and butt ends, the displays' stroke.
        static juce::PathStrokeType stroke (float thickness) noexcept
        {
            return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
        }
    };
}
