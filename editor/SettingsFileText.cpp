/*
 * Edits the settings XML text by position instead of through a parsed tree. outline scans the text
 * once while tracking element depth. It records where the root's start and end tags sit, each
 * direct child named SETTING (case ignored) with its first ID and the span of its first Value, and
 * the indent to reuse. set uses that outline to overwrite Value spans, to insert a missing Value
 * attribute, or to add a new SETTING element before the root's end tag, with line endings chosen
 * by lineEnd.
 */
#include "editor/SettingsFileText.h"
#include "guard/XmlInputGuard.h"
#include "guard/XmlMarkup.h"

#include <algorithm>
#include <cctype>

namespace quillmoor
{
namespace
{
constexpr auto isSpace = &XmlMarkup::isSpace;
constexpr auto startsAt = &XmlMarkup::startsAt;
constexpr auto pastMarker = &XmlMarkup::pastMarker;

bool sameIgnoringCase (const std::string& a, const char* b) noexcept
{
    // Lengths are compared first, so std::equal never reads past the end of b.
    return a.size() == std::char_traits<char>::length (b)
           && std::equal (a.begin(), a.end(), b, [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}
} // namespace

SettingsFileText::SettingsFileText (std::string text) : content (std::move (text)) {}

std::string SettingsFileText::lineEnd() const
{
    // CRLF is chosen when the text holds any CRLF, or holds no newline at all; LF is chosen only
    // when there are newlines and none of them is CRLF.
    return content.find ("\r\n") != std::string::npos || content.find ('\n') == std::string::npos ? "\r\n" : "\n";
}

// The guard accepted the text, so it is plain, well-formed XML: quoted attribute values may
// hold '>' but no '<', and character data holds no '<'.
SettingsFileText::Outline SettingsFileText::outline() const
{
    Outline result;
    int depth = 0;
    size_t pos = 0;
    bool indentSeen = false;

    // Character data and attribute values hold no '<', so jumping from one '<' to the next visits
    // every piece of markup.
    while ((pos = content.find ('<', pos)) != std::string::npos)
    {
        // If pastNonElement returns a position other than pos, the markup is not an element and is
        // skipped whole.
        if (const auto past = XmlMarkup::pastNonElement (content, pos); past != pos)
        {
            pos = past;
            continue;
        }

        if (startsAt (content, pos, "</"))
        {
            // The end tag that brings depth back to 0 is the root's; new settings are inserted
            // relative to where it starts.
            if (--depth == 0)
                result.rootCloseStart = pos;
            pos = pastMarker (content, pos, ">");
            continue;
        }

        // start keeps the position of the '<' so the element's indent can be measured later.
        const auto start = pos++;
        auto nameEnd = pos;
        while (nameEnd < content.size() && ! isSpace (content[nameEnd]) && content[nameEnd] != '/' && content[nameEnd] != '>')
            ++nameEnd;
        const auto tag = content.substr (pos, nameEnd - pos);
        pos = nameEnd;

        Setting setting;
        bool idSeen = false, selfClosing = false;
        for (;;)
        {
            while (pos < content.size() && isSpace (content[pos]))
                ++pos;
            if (pos >= content.size())
                break;
            // A '/' here is taken as the start of "/>" and is stepped over as two characters.
            if (content[pos] == '/' || content[pos] == '>')
            {
                setting.tagEnd = pos;
                selfClosing = content[pos] == '/';
                pos += selfClosing ? 2 : 1;
                break;
            }

            auto nameStop = pos;
            while (nameStop < content.size() && ! isSpace (content[nameStop]) && content[nameStop] != '=')
                ++nameStop;
            const auto name = content.substr (pos, nameStop - pos);
            // The value runs from the next quote of either kind to the next quote of the same
            // kind. A '>' inside a quoted value therefore does not end the tag.
            const auto quote = content.find_first_of ("\"'", nameStop);
            const auto close = content.find (content[quote], quote + 1);
            // The reader takes the first of two attributes of one name.
            if (name == "ID" && ! idSeen)
            {
                idSeen = true;
                // The ID is kept as text for comparison, after XmlInputGuard::expandReferences.
                // Value, by contrast, is kept only as positions to overwrite.
                setting.id = XmlInputGuard::expandReferences (std::string_view (content).substr (quote + 1, close - quote - 1)).toStdString();
            }
            else if (name == "Value" && ! setting.hasValue)
            {
                setting.hasValue = true;
                setting.valueStart = quote + 1;
                setting.valueEnd = close;
            }
            pos = close + 1;
        }

        if (depth == 0)
        {
            result.rootTag = tag;
            result.rootOpenEnd = pos;
            result.rootSelfClose = setting.tagEnd;
            result.rootEmpty = selfClosing;
            // An empty root has no children and no end tag, so the scan ends here.
            if (selfClosing)
                return result;
        }
        else if (depth == 1)
        {
            // Only direct children of the root count as settings. Deeper elements are tracked for
            // depth alone.
            if (sameIgnoringCase (tag, "SETTING"))
                result.settings.push_back (setting);

            // New settings take the indent of the first element that starts a line.
            auto lineStart = start;
            // Steps back over spaces and tabs. For example, "\n    <SETTING" yields an indent of
            // four spaces, while an element that shares its line with other text leaves the
            // default indent.
            while (lineStart > 0 && (content[lineStart - 1] == ' ' || content[lineStart - 1] == '\t'))
                --lineStart;
            if (! indentSeen && lineStart > 0 && content[lineStart - 1] == '\n')
            {
                result.indent = content.substr (lineStart, start - lineStart);
                indentSeen = true;
            }
        }

        if (! selfClosing)
            ++depth;
    }
    return result;
}

void SettingsFileText::set (const std::string& id, const std::string& label, int value)
{
    const auto number = std::to_string (value);
    const auto map = outline();
    bool found = false;

    // From the last, so that the earlier positions stay where they are.
    for (auto it = map.settings.rbegin(); it != map.settings.rend(); ++it)
    {
        if (it->id != id)
            continue;
        found = true;
        // Every element with the matching id is updated, not just the first.
        if (it->hasValue)
            content.replace (it->valueStart, it->valueEnd - it->valueStart, number);
        else
            content.insert (it->tagEnd, " Value=\"" + number + "\"");
    }
    if (found)
        return;

    const auto newLine = lineEnd();
    const auto element = "<SETTING ID=\"" + id + "\" Value=\"" + number + "\">" + label + "</SETTING>";

    if (map.rootEmpty)
    {
        // The span from "/>" to the end of the start tag is replaced, so <Root .../> becomes <Root
        // ...>, a new line, the indented element, a new line and </Root>.
        content.replace (map.rootSelfClose, map.rootOpenEnd - map.rootSelfClose,
                         ">" + newLine + map.indent + element + newLine + "</" + map.rootTag + ">");
        return;
    }

    auto at = map.rootCloseStart;
    while (at > 0 && (content[at - 1] == ' ' || content[at - 1] == '\t'))
        --at;
    // If only spaces or tabs precede the root's end tag on its line, the element goes at that
    // line's start and ends with a newline, so the end tag keeps its own indent. Otherwise
    // newlines are added on both sides of the element.
    if (at > 0 && content[at - 1] == '\n')
        content.insert (at, map.indent + element + newLine);
    else
        content.insert (map.rootCloseStart, newLine + map.indent + element + newLine);
}
} // namespace quillmoor
