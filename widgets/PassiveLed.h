#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// A round lamp or, in bar style, a level meter. It has no timer of its own: the
// owner writes the members and calls repaint().
class PassiveLed : public juce::Component
{
public:
    PassiveLed();
    ~PassiveLed() override;

    void paint (juce::Graphics& g) override;

    juce::Colour colour { 0xff040480 };
    bool barStyle = false;
    float level = 0.0f; // bar style only, expected in 0..1

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassiveLed)
};
}
