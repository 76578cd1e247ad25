/*
 * Helpers that step over accepted XML text by position; pastNonElement tells a start or end tag
 * from markup an editor skips, using pastMarker's end-of-text fallback.
 */
#include "guard/XmlMarkup.h"

namespace quillmoor
{
bool XmlMarkup::startsAt (const std::string& text, size_t pos, const char* prefix) noexcept
{
    // A prefix reaching past the end compares unequal, since compare cuts the substring short.
    return text.compare (pos, std::char_traits<char>::length (prefix), prefix) == 0;
}

size_t XmlMarkup::pastMarker (const std::string& text, size_t pos, const char* marker) noexcept
{
    const auto at = text.find (marker, pos);
    return at == std::string::npos ? text.size() : at + std::char_traits<char>::length (marker);
}

size_t XmlMarkup::pastNonElement (const std::string& text, size_t pos) noexcept
{
    if (startsAt (text, pos, "<?"))         return pastMarker (text, pos, "?>");
    // Searching from pos + 4 keeps "<!-->" from closing on its own opening dashes.
    if (startsAt (text, pos, "<!--"))       return pastMarker (text, pos + 4, "-->");
    if (startsAt (text, pos, "<![CDATA["))  return pastMarker (text, pos, "]]>");
    // Tested last, so a comment or CDATA section isn't ended at its first '>'.
    if (startsAt (text, pos, "<!"))         return pastMarker (text, pos, ">");
    return pos;
}
} // namespace quillmoor
