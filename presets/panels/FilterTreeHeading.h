#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// A heading of the filter tree ("Types", "Authors" and the hidden root): never selectable.
class FilterTreeHeading : public juce::TreeViewItem
{
public:
    explicit FilterTreeHeading (juce::String headingName);

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return name; }
    int getItemHeight() const override { return 14; }
    bool canBeSelected() const override { return false; }
    void paintItem (juce::Graphics&, int width, int height) override;

    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTreeHeading)
};
}
