#include "widgets/PassiveLed.h"

#include <cmath>

namespace quillmoor
{
PassiveLed::PassiveLed()
{
    setPaintingIsUnclipped (true);
    // Repainted every timer tick: the cached image keeps that to the lamp itself.
    setBufferedToImage (true);
    setEnabled (false);
}

PassiveLed::~PassiveLed() = default;

void PassiveLed::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();

    if (barStyle)
    {
        g.setColour (colour);
        g.fillRect (r);

        const auto red = colour.getRed();
        g.setColour (juce::Colour (red, red, (juce::uint8) 4));
        g.drawRect (r.expanded (0.1f), 0.5f);

        // A negative or NaN level draws no glow: fmax drops the NaN that sqrt gives.
        const float glow = std::fmax (0.0f, 1.2f * std::sqrt (level) * r.getWidth());
        g.setColour (juce::Colour (0x80ffffff));
        g.fillRect (0.0f, 0.0f, glow, r.getHeight());
    }
    else
    {
        g.setColour (colour);
        g.fillEllipse (r);
        g.setColour (juce::Colour (0xff040404));
        g.drawEllipse (r.reduced (0.5f), 1.0f);
    }
}
}
