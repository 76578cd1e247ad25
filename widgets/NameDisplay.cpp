/*
 * Sets a caption label to centred and non-editable, and makes it ignore clicks and focus. Text may
 * be squeezed to 90% of its width before it gets truncated.
 */
#include "widgets/NameDisplay.h"

namespace quillmoor
{
NameDisplay::NameDisplay (const juce::String& text)
    : juce::Label ({}, text)
{
    setJustificationType (juce::Justification::centred);
    setMinimumHorizontalScale (0.9f);
    setEditable (false, false, false);
    setPaintingIsUnclipped (true);
    setInterceptsMouseClicks (false, false);
    setMouseClickGrabsKeyboardFocus (false);
}

NameDisplay::~NameDisplay() = default;
}
