/*
 * Draws a never-selectable heading row of the filter tree, showing its name in the heading
 * colours.
 */
#include "presets/panels/FilterTreeHeading.h"
#include "presets/panels/PresetPanelColours.h"

namespace quillmoor
{
FilterTreeHeading::FilterTreeHeading (juce::String headingName)
    : name (std::move (headingName))
{
    setLinesDrawnForSubItems (true);
}

void FilterTreeHeading::paintItem (juce::Graphics& g, int width, int height)
{
    // An item that is not yet in a view has nowhere to look up colours, so nothing is drawn.
    auto* view = getOwnerView();
    if (view == nullptr)
        return;

    g.fillAll (view->findColour (filterHeadingColourId));
    g.setColour (view->findColour (filterHeadingTextColourId));
    g.setFont (juce::Font (12.0f));
    g.drawText (name, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}
}
