/*
 * Walks a component tree, turning off keyboard focus on each Button and ComboBox and listening to
 * every component, so that children added later get the same treatment.
 */
#include "editor/KeylessButtons.h"

namespace quillmoor
{

KeylessButtons::KeylessButtons (juce::Component& root)
{
    watch (root);
}

KeylessButtons::~KeylessButtons()
{
    for (auto* c : watched)
        c->removeComponentListener (this);
}

void KeylessButtons::watch (juce::Component& c)
{
    // Whatever is added below a watched component is seen when it is added.
    if (! watched.insert (&c).second)
        return;

    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
        c.setWantsKeyboardFocus (false);

    c.addComponentListener (this);

    for (auto* child : c.getChildren())
        watch (*child);
}

void KeylessButtons::componentChildrenChanged (juce::Component& c)
{
    for (auto* child : c.getChildren())
        watch (*child);
}

void KeylessButtons::componentBeingDeleted (juce::Component& c)
{
    // Erasing here keeps the destructor from unregistering from a component that no longer exists.
    watched.erase (&c);
}

} // namespace quillmoor
