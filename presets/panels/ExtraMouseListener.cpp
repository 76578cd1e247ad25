/*
 * Turns a right-button press on the watched component or its children into a call of
 * onRightMouseDown.
 */
#include "presets/panels/ExtraMouseListener.h"

namespace quillmoor
{
void ExtraMouseListener::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    jassert (onRightMouseDown != nullptr);
    if (onRightMouseDown != nullptr)
        onRightMouseDown();
}
}
