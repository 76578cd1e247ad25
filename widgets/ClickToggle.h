#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// An on/off text button: its name is its text, and every click flips it.
class ClickToggle : public juce::TextButton
{
public:
    explicit ClickToggle (const juce::String& buttonName);
    ~ClickToggle() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickToggle)
};
}
