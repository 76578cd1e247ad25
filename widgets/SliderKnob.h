#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// Every knob and parameter bar of the panel. The main window's knob factory sets it
// up; the look-and-feel draws it.
class SliderKnob : public juce::Slider
{
public:
    SliderKnob();
    ~SliderKnob() override;

    // A right-button press, or one with Ctrl held, opens the knob's learn menu; it must
    // not also drag the knob (JUCE's slider drags on any button, and Ctrl only switches
    // it to velocity mode).
    static bool isPopupPress (const juce::ModifierKeys& mods) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    bool popupPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderKnob)
};
}
