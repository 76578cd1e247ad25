/*
 * A slider that ignores presses made with the popup-menu modifier or Ctrl. mouseDown records this
 * in popupPress, drag and up skip the slider's handling while it is set, and up clears it;
 * double-clicks check the modifiers directly.
 */
#include "widgets/SliderKnob.h"

namespace quillmoor
{
SliderKnob::SliderKnob() = default;
SliderKnob::~SliderKnob() = default;

bool SliderKnob::isPopupPress (const juce::ModifierKeys& mods) noexcept
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

void SliderKnob::mouseDown (const juce::MouseEvent& e)
{
    popupPress = isPopupPress (e.mods);
    if (! popupPress)
        juce::Slider::mouseDown (e);
}

void SliderKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupPress)
        juce::Slider::mouseDrag (e);
}

void SliderKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! popupPress)
        juce::Slider::mouseUp (e);
    popupPress = false;
}

void SliderKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isPopupPress (e.mods))
        juce::Slider::mouseDoubleClick (e);
}
}
