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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderKnob)
};
}
