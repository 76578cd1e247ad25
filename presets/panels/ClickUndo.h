#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// The toolbar's undo or redo button: a curved-arrow icon on a plain button background.
class ClickUndo : public juce::DrawableButton
{
public:
    ClickUndo (const juce::String& name, bool isUndo);
    ~ClickUndo() override;

    void colourChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    juce::Rectangle<float> getImageBounds() const override;

    // The 24 x 24 outline of the icon; redo is undo mirrored about x = 12.
    static juce::Path makeIconPath (bool isUndo);

    bool isUndoButton() const noexcept { return undo; }
    const juce::DrawablePath& getIcon() const noexcept { return icon; }

private:
    bool undo;
    juce::DrawablePath icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickUndo)
};
}
