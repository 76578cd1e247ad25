#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// The caption above a control. Pure decoration: clicks fall through to whatever
// lies below it.
class NameDisplay : public juce::Label
{
public:
    explicit NameDisplay (const juce::String& text);
    ~NameDisplay() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameDisplay)
};
}
