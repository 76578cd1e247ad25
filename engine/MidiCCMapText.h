#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace quillmoor
{
// The controller map file's text, changed in place: the "Binding" elements of the parameters
// this instance changed are taken out and their new bindings added before the end of the map;
// everything else (other instances' bindings, a newer version's, the user's comments and
// layout) stays byte for byte. JUCE's reader drops comments, so a document read and written
// again would lose them.
class MidiCCMapText
{
public:
    // `text`: UTF-8 that XmlInputGuard accepted, whose root is the map.
    explicit MidiCCMapText (std::string text);

    // Takes out every "Binding" element directly in the map whose "paramID" is one of `ids`.
    void removeBindingsOf (const juce::StringArray& ids);

    // Adds the children of `bindings` (a "MIDICCMap" element) before the map's end, written as
    // the map's own writer writes them, with the file's line ends.
    void append (const juce::XmlElement& bindings);

    const std::string& text() const noexcept { return content; }

private:
    struct Range
    {
        size_t start = 0, end = 0;
    };

    struct Outline
    {
        std::string rootTag;
        size_t rootOpenEnd = 0;         // just past the root's start tag
        size_t rootSelfClose = 0;       // where "/>" of an empty root starts
        bool rootEmpty = false;
        size_t rootCloseStart = 0;      // where "</MIDICCMap>" starts
        std::vector<std::pair<Range, juce::String>> bindings; // with their paramID
    };

    Outline outline() const;
    const char* lineEnd() const noexcept;

    std::string content;
};
} // namespace quillmoor
