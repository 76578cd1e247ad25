/*
 * Builds the toggle so that each click flips its state and its painting may extend past its
 * bounds.
 */
#include "widgets/ClickToggle.h"

namespace quillmoor
{
ClickToggle::ClickToggle (const juce::String& buttonName)
    : juce::TextButton (buttonName)
{
    setClickingTogglesState (true);
    setPaintingIsUnclipped (true);
}

ClickToggle::~ClickToggle() = default;
}
