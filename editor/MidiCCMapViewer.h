#pragma once

#include "engine/MidiCCLearnManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillmoor
{

// One binding of the controller map as the list shows it.
struct MidiCCMapRow
{
    int controller;
    juce::String parameterId;
    float min;
    float max;
};

// The list of every controller binding: controller, parameter name and the range it sweeps.
// A snapshot: it is filled once and not updated while it is shown.
class MidiCCMapViewer : public juce::Component
{
public:
    static constexpr int listWidth = 310;
    static constexpr int rowHeight = 16;
    static constexpr int headerHeight = 42;
    static constexpr int extraHeight = 56;

    void paint (juce::Graphics&) override;

    // Every bound slot, ordered by controller, then by parameter id in code-point order.
    static std::vector<MidiCCMapRow> collectRows (const MidiCCLearnManager&);

    // The display name of the parameter-table row with this id, or the id itself.
    static juce::String parameterTableName (const juce::String& id);

    // Takes the rows and sizes the list to hold them (one row's space when there are none).
    void setRows (std::vector<MidiCCMapRow>);

    // Lists the map in a call-out box inside `window`, pointing at `button`. With more rows than
    // fit, the list scrolls; the box never grows beyond the window.
    static juce::CallOutBox& launch (const MidiCCLearnManager&, juce::Component& button, juce::Component& window,
                                     std::function<juce::String (const juce::String&)> parameterName = parameterTableName);

    std::function<juce::String (const juce::String&)> parameterName;
    std::vector<MidiCCMapRow> rows;
};

} // namespace quillmoor
