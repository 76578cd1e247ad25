#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillmoor
{
// Hears the mouse of a component and all its children, and reports right-button presses.
class ExtraMouseListener : public juce::MouseListener
{
public:
    void mouseDown (const juce::MouseEvent& event) override;

    std::function<void()> onRightMouseDown;
};
}
