#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// The browser's help overlay: a translucent layer with short texts over the parts they
// explain. Any click on it, its "X" or Escape fades it out again.
class PresetsHelpPanel : public juce::Component,
                         private juce::KeyListener
{
public:
    PresetsHelpPanel();

    void toggleVisibility();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label filterHelpLabel;
    juce::Label tableHelpLabel;
    juce::Label autoloadHelpLabel;
    juce::TextButton closeButton { "X" };
    int titleIndent = 0;    // set by the browser: the width its autoload toggle and "?" take
    int titleHeight = 18;
    int fadeMilliseconds = 120;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsHelpPanel)
};
}
