#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The breath-noise colour: a strip of three rows, "Blue", "White" and "Pink" from the
// top. A click chooses on release; NoiseTypeAttachment keeps it in step with "typenoise".
class NoiseTypeSelector : public juce::Component
{
public:
    struct Row
    {
        const char* name;
        juce::uint32 argb;
    };
    static constexpr std::array<Row, 3> rows { { { "Blue", 0xff40d4ff }, { "White", 0xffffffff }, { "Pink", 0xffff87c3 } } };

    NoiseTypeSelector();

    // Called with the new row after every change of the selection.
    std::function<void (int)> onChange;

    int getSelectedRow() const noexcept { return selectedRow; }
    // Selects row 0..2 (anything else is ignored); a change calls onChange and repaints.
    void selectRow (int row);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    int selectedRow = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseTypeSelector)
};
