#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quillmoor
{
// Colour ids of the preset panels, written into the current look-and-feel by
// derivePanelColours; outside JUCE's own id ranges.
enum PresetPanelColourIds : int
{
    panelBackgroundColourId = 0x4244444,
    panelHeaderColourId = 0x4244445,
    filterHeadingColourId = 0x4244446,
    selectedRowColourId = 0x4244448,
    oddRowColourId = 0x4244449,
    cellTextColourId = 0x424444a,
    filterHeadingTextColourId = 0x424444b,
    filterItemTextColourId = 0x424444c,
    pendingEditTextColourId = 0x424444d,
    nameTakenColourId = 0x424444e
};

// Derives the panel colours from the look-and-feel's window background and list text
// colour and stores them in it (replacing older values). Does nothing for null.
void derivePanelColours (juce::LookAndFeel* lookAndFeel);

// The look-and-feel's colour for id, black where it has none (findColour would assert).
juce::Colour specifiedColourOrBlack (juce::LookAndFeel& lookAndFeel, int id);

// The emblem of a preset type: optional hue cells under one pattern path. Kept apart from
// the drawing so that the shape can be checked without reading pixels.
struct CategoryBadge
{
    struct Cell
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    std::vector<Cell> cells;   // filled first, in order
    juce::Path pattern;        // filled last, in patternColour
    juce::Colour patternColour;
};

CategoryBadge makeCategoryBadge (const juce::String& typeText, const juce::Colour& background, int size);

// Draws the badge of `typeText` into the size x size square at the context's origin,
// standing out from `background`. An empty text draws nothing.
void drawCategoryBadge (juce::Graphics& g, const juce::String& typeText, juce::Colour& background, int size);
}
