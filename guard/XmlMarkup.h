#pragma once

#include <cstddef>
#include <string>

namespace quillmoor
{
// Small steps over the text of a document XmlInputGuard accepted, for the editors that change a
// file's text in place (so that comments and layout stay, which JUCE's reader would drop).
class XmlMarkup
{
public:
    // XML's own white space: the guard accepts no other inside markup.
    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool startsAt (const std::string& text, size_t pos, const char* prefix) noexcept;

    // Past the end of `marker`, searched from pos; the end of the text when it is missing.
    static size_t pastMarker (const std::string& text, size_t pos, const char* marker) noexcept;

    // At a '<' that opens a processing instruction, a comment, a CDATA section or a declaration:
    // just past its end. Anything else (a start or end tag): pos itself.
    static size_t pastNonElement (const std::string& text, size_t pos) noexcept;
};
} // namespace quillmoor
