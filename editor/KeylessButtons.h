#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_set>

namespace quillmoor
{

// Keeps every button and selector (combo box) below a component from taking the keyboard
// focus, those added later included (a panel's own, a message box made when it is first
// needed): a clicked button would keep the keys the host waits for, and Return would click it
// again. The click's focus goes to the first parent that wants it (the main window, which
// uses no keys, or a panel).
class KeylessButtons : private juce::ComponentListener
{
public:
    explicit KeylessButtons (juce::Component& root);
    ~KeylessButtons() override;

    KeylessButtons (const KeylessButtons&) = delete;
    KeylessButtons& operator= (const KeylessButtons&) = delete;

private:
    // Makes a button or selector keyless and watches the component and all below it.
    void watch (juce::Component&);

    void componentChildrenChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    std::unordered_set<juce::Component*> watched;
};

} // namespace quillmoor
