#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillmoor
{
// One selectable type or author of the filter tree.
class FilterTreeItem : public juce::TreeViewItem
{
public:
    explicit FilterTreeItem (juce::String itemValue);

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return value; }
    int getItemHeight() const override { return 13; }
    bool canBeSelected() const override { return true; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemSelectionChanged (bool isNowSelected) override;

    std::function<void (bool, juce::String&)> onSelectionChanged = [] (bool, juce::String&) {};
    juce::String value;          // empty for presets without a type or author
    juce::String displayText;
    bool isType = false;         // type entries carry the category badge

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTreeItem)
};
}
