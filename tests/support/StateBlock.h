#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The plug-in's state block around `text`, as a host hands it back: "VC2!", the text's length
// in bytes (little-endian), the text, a zero byte.
inline juce::MemoryBlock stateBlockAround (const std::string& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&le, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}
