#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{

/** Nine colours in juce::LookAndFeel_V4::ColourScheme order plus the accent colour
    (the text colour of the knobs' value boxes). */
struct ColourSchemeWithAccent
{
    juce::LookAndFeel_V4::ColourScheme colours;
    juce::Colour accent;
};

//                                      window      widget      menu        outline
//                                      text        fill        hiText      hiFill      menuText
inline const ColourSchemeWithAccent darkColourScheme {
    { 0xff323232, 0x55111100, 0xff323244, 0xff111111,
      0xffdddddd, 0xff42a2ff, 0xffffffff, 0xff3b3b89, 0xffffffff },
    juce::Colour (0xffcccbab)
};

inline const ColourSchemeWithAccent lightColourScheme {
    { 0xffaaaaff, 0x55111100, 0xff2c414c, 0xff222222,
      0xff111100, 0xff4272ff, 0xff000000, 0xffffffaa, 0xffffffff },
    juce::Colour (0xff000000)
};

} // namespace quillmoor
