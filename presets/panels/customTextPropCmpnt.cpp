/*
 * Offers a right-click menu of fixed choices on a single-line text row, and a picked choice
 * replaces the text as if typed. populateMenu fills the choices and menu together and sets the
 * result callback, so the menu shows only after it has run with a non-empty list, while enabled
 * and while not being typed into.
 */
#include "presets/panels/customTextPropCmpnt.h"

namespace quillmoor
{
customTextPropCmpnt::customTextPropCmpnt (const juce::Value& valueToControl, const juce::String& name, int maxChars)
    : juce::TextPropertyComponent (valueToControl, name, maxChars, false, true)
{
    rightClickListener.onRightMouseDown = [this] { showChoicesMenu(); };
    // Passing true also delivers mouse events from child components, so a right click on the label
    // counts too.
    addMouseListener (&rightClickListener, true);
}

customTextPropCmpnt::~customTextPropCmpnt()
{
    removeMouseListener (&rightClickListener);
}

void customTextPropCmpnt::populateMenu (const juce::StringArray& list)
{
    choices.clear();
    menu.clear();

    for (int i = 0; i < list.size(); ++i)
    {
        choices.add (list[i]);
        // Ids start at 1 because a dismissed menu reports 0; id i maps back to choices[i - 1].
        menu.addItem (i + 1, list[i], true, false);
    }

    menuResultCallback = [this] (int result) { menuItemChosen (result); };
}

bool customTextPropCmpnt::isBeingTypedInto() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->isBeingEdited())
                return true;
    return false;
}

void customTextPropCmpnt::showChoicesMenu()
{
    if (! menuEnabled || isBeingTypedInto() || menu.getNumItems() == 0 || menuResultCallback == nullptr)
        return;

    // The row may be gone when the menu closes.
    juce::Component::SafePointer<customTextPropCmpnt> row (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withMinimumWidth (100)
                            .withStandardItemHeight (18)
                            .withParentComponent (getParentComponent()),
                        [row] (int result)
                        {
                            if (row != nullptr && row->menuResultCallback != nullptr)
                                row->menuResultCallback (result);
                        });
}

void customTextPropCmpnt::menuItemChosen (int result)
{
    // Drops 0 from a dismissed menu and ids outside the list, so with 3 choices a result of 4
    // changes nothing.
    if (result < 1 || result > choices.size())
        return;

    setText (choices[result - 1]);
    // Reporting the edit lets the chosen text follow the same path as typed text.
    textWasEdited();
}
}
