#pragma once

#include "presets/panels/ExtraMouseListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillmoor
{
// A single-line text row of a property panel that can offer a menu of choices on a
// right click anywhere on the row; choosing one counts as typing it.
class customTextPropCmpnt : public juce::TextPropertyComponent
{
public:
    customTextPropCmpnt (const juce::Value& valueToControl, const juce::String& name, int maxChars);
    ~customTextPropCmpnt() override;

    // The menu's items, in this order, with ids 1..n; resets the choices and the menu.
    void populateMenu (const juce::StringArray& list);
    void setMenuEnabled (bool enabled) noexcept { menuEnabled = enabled; }

    void showChoicesMenu();
    void menuItemChosen (int result);

    const juce::StringArray& getChoices() const noexcept { return choices; }
    const juce::PopupMenu& getMenu() const noexcept { return menu; }

private:
    bool isBeingTypedInto() const;

    std::function<void (int)> menuResultCallback;
    juce::StringArray choices;
    juce::PopupMenu menu;
    ExtraMouseListener rightClickListener;
    bool menuEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (customTextPropCmpnt)
};
}
