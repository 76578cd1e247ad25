#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace quillmoor
{
// The controller map file's text, changed in place: a binding this instance changed is edited in
// its own element (attributes this version does not know stay), one it forgot is taken out and a
// new one added before the end of the map; everything else (other instances' bindings, a newer
// version's, the user's comments and layout, the file's encoding, byte-order mark and line ends)
// stays byte for byte. JUCE's reader drops comments, so a document read and written again would
// lose them.
class MidiCCMapText
{
public:
    // How the file's bytes hold the text; it is written back the same way.
    enum class Encoding
    {
        utf8,
        utf8WithBom,
        utf16LittleEndian, // with its byte-order mark
        utf16BigEndian
    };

    // The encoding of a file's bytes as XmlInputGuard reads them.
    static Encoding encodingOf (const juce::MemoryBlock& fileBytes) noexcept;

    // `text`: UTF-8 that XmlInputGuard accepted, whose root is the map.
    explicit MidiCCMapText (std::string text, Encoding encoding = Encoding::utf8);

    // Takes out every "Binding" element directly in the map whose "paramID" is one of `ids`.
    void removeBindingsOf (const juce::StringArray& ids);

    // Gives the parameter `id` the binding `binding` (a "Binding" element as the map's writer
    // writes it) in the last element that names it, keeping that element's other attributes,
    // and takes out its other elements; with `atEnd`, that element goes before the map's end.
    // False (nothing changed) when no element names it.
    bool setBinding (const juce::String& id, const juce::XmlElement& binding, bool atEnd);

    // Adds the children of `bindings` (a "MIDICCMap" element) before the map's end, written as
    // the map's own writer writes them, with the file's line ends.
    void append (const juce::XmlElement& bindings);

    const std::string& text() const noexcept { return content; }
    // The text as the file holds it: in its encoding, with its byte-order mark.
    std::string bytes() const;

private:
    struct Range
    {
        size_t start = 0, end = 0;
    };

    struct Attribute
    {
        std::string name;
        Range value; // between the quotes
    };

    struct Element
    {
        Range range;
        juce::String paramID; // empty for an element that is no binding: never taken out
        std::vector<Attribute> attributes;
        size_t tagEnd = 0; // where "/>" or ">" of its start tag starts
    };

    struct Outline
    {
        std::string rootTag;
        size_t rootOpenEnd = 0;         // just past the root's start tag
        size_t rootSelfClose = 0;       // where "/>" of an empty root starts
        bool rootEmpty = false;
        size_t rootCloseStart = 0;      // where "</MIDICCMap>" starts
        std::vector<Element> bindings;  // the elements directly in the map
    };

    Outline outline() const;
    const char* lineEnd() const noexcept;
    // Erases [start, end), with its line when the element stood alone on it.
    void eraseElement (size_t start, size_t end);
    // Inserts lines (each ending in the file's line end) before the map's end.
    void insertBeforeEnd (const std::string& lines);

    std::string content;
    Encoding encoding;
};
} // namespace quillmoor
