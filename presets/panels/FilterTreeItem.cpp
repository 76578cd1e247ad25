/*
 * Draws one selectable type or author entry and passes each selection change to onSelectionChanged
 * along with the entry's value.
 */
#include "presets/panels/FilterTreeItem.h"
#include "presets/panels/PresetPanelColours.h"

namespace quillmoor
{
// An empty value gets a placeholder label, while value itself stays empty.
FilterTreeItem::FilterTreeItem (juce::String itemValue)
    : value (std::move (itemValue)),
      displayText (value.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xc2\xab None \xc2\xbb")) : value)
{
}

void FilterTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* view = getOwnerView();
    if (view == nullptr)
        return;

    auto selectedColour = view->findColour (selectedRowColourId);
    if (isSelected())
        g.fillAll (selectedColour);

    const auto textColour = view->findColour (filterItemTextColourId);
    g.setColour (textColour);
    g.setFont (juce::Font ((float) height * 0.95f).withExtraKerningFactor (0.05f));
    // The text starts one row height plus two pixels from the left.
    g.drawText (displayText, height + 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 0.2f);

    if (isType)
        drawCategoryBadge (g, displayText, selectedColour, height);
}

void FilterTreeItem::itemSelectionChanged (bool isNowSelected)
{
    // The raw value is passed, not the label, so presets without a type or author are matched by
    // the empty string.
    onSelectionChanged (isNowSelected, value);
}
}
