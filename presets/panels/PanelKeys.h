#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// Escape closes an overlay only when no modifier is held, so that shortcuts with
// Escape stay free for the host.
inline bool isPlainEscape (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
}
}
