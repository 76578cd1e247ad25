#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The help box's texts, keyed by the component ID of the control under the mouse.
namespace quillmoor::helpTexts
{
    struct Entry
    {
        const char* key;
        const char* text;
    };

    constexpr int numEntries = 55;
    extern const std::array<Entry, numEntries> entries;

    // All entries as one text, a line "|key|text" each, ended by line feeds.
    const juce::String& helpText();

    // The text of the first entry whose key is componentID; empty when there is none.
    juce::String lookUp (const juce::String& componentID);
}
