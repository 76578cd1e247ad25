#include "engine/MidiCCMapText.h"
#include "guard/XmlInputGuard.h"

#include <algorithm>

namespace quillmoor
{
namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startsAt (const std::string& text, size_t pos, const char* prefix) noexcept
{
    return text.compare (pos, std::char_traits<char>::length (prefix), prefix) == 0;
}

// Past the end of `marker`, from pos; the end of the text when it is missing.
size_t pastMarker (const std::string& text, size_t pos, const char* marker) noexcept
{
    const auto at = text.find (marker, pos);
    return at == std::string::npos ? text.size() : at + std::char_traits<char>::length (marker);
}
} // namespace

MidiCCMapText::MidiCCMapText (std::string text) : content (std::move (text)) {}

const char* MidiCCMapText::lineEnd() const noexcept
{
    return content.find ("\r\n") != std::string::npos || content.find ('\n') == std::string::npos ? "\r\n" : "\n";
}

// The guard accepted the text, so it is plain, well-formed XML: quoted attribute values may
// hold '>' but no '<', and character data holds no '<'.
MidiCCMapText::Outline MidiCCMapText::outline() const
{
    Outline result;
    int depth = 0;
    size_t pos = 0;

    while ((pos = content.find ('<', pos)) != std::string::npos)
    {
        if (startsAt (content, pos, "<?"))            { pos = pastMarker (content, pos, "?>"); continue; }
        if (startsAt (content, pos, "<!--"))          { pos = pastMarker (content, pos + 4, "-->"); continue; }
        if (startsAt (content, pos, "<![CDATA["))     { pos = pastMarker (content, pos, "]]>"); continue; }
        if (startsAt (content, pos, "<!"))            { pos = pastMarker (content, pos, ">"); continue; }

        if (startsAt (content, pos, "</"))
        {
            const auto end = pastMarker (content, pos, ">");
            if (--depth == 1 && ! result.bindings.empty())
                result.bindings.back().first.end = end;
            else if (depth == 0)
                result.rootCloseStart = pos;
            pos = end;
            continue;
        }

        const auto start = pos++;
        const auto nameEnd = std::min (content.find_first_of (" \t\r\n/>", pos), content.size());
        const auto tag = content.substr (pos, nameEnd - pos);
        pos = nameEnd;
        juce::String paramID;
        bool selfClosing = false;

        for (;;)
        {
            while (pos < content.size() && isSpace (content[pos]))
                ++pos;
            if (pos >= content.size())
                break;
            if (content[pos] == '/')
            {
                if (depth == 0)
                    result.rootSelfClose = pos;
                selfClosing = true;
                pos += 2;
                break;
            }
            if (content[pos] == '>')
            {
                ++pos;
                break;
            }

            const auto equals = content.find ('=', pos);
            auto name = content.substr (pos, equals - pos);
            name.erase (std::find_if (name.begin(), name.end(), isSpace), name.end());
            const auto quote = content.find_first_of ("\"'", equals);
            const auto close = content.find (content[quote], quote + 1);
            if (name == "paramID")
                paramID = XmlInputGuard::expandReferences (std::string_view (content).substr (quote + 1, close - quote - 1));
            pos = close + 1;
        }

        if (depth == 0)
        {
            result.rootTag = tag;
            result.rootOpenEnd = pos;
            result.rootEmpty = selfClosing;
            if (selfClosing)
                return result;
        }
        else if (depth == 1 && juce::String (tag).equalsIgnoreCase ("Binding"))
        {
            result.bindings.push_back ({ { start, pos }, paramID });
        }
        else if (depth == 1)
        {
            result.bindings.push_back ({ { start, pos }, juce::String() }); // ends as bindings do; never taken out
        }

        if (! selfClosing)
            ++depth;
    }
    return result;
}

void MidiCCMapText::removeBindingsOf (const juce::StringArray& ids)
{
    const auto map = outline();

    // From the last, so that the earlier ranges stay where they are.
    for (auto it = map.bindings.rbegin(); it != map.bindings.rend(); ++it)
    {
        if (it->second.isEmpty() || ! ids.contains (it->second))
            continue;

        auto [start, end] = it->first;

        // An element alone on its line goes with its line.
        auto lineStart = start;
        while (lineStart > 0 && (content[lineStart - 1] == ' ' || content[lineStart - 1] == '\t'))
            --lineStart;
        if (lineStart == 0 || content[lineStart - 1] == '\n')
        {
            auto lineEndAt = end;
            while (lineEndAt < content.size() && (content[lineEndAt] == ' ' || content[lineEndAt] == '\t'))
                ++lineEndAt;
            if (startsAt (content, lineEndAt, "\r\n"))
                lineEndAt += 2;
            else if (startsAt (content, lineEndAt, "\n"))
                ++lineEndAt;

            if (lineEndAt == content.size() || content[lineEndAt - 1] == '\n')
                start = lineStart, end = lineEndAt;
        }
        content.erase (start, end - start);
    }
}

void MidiCCMapText::append (const juce::XmlElement& bindings)
{
    if (bindings.getNumChildElements() == 0)
        return;

    const juce::String newLine (lineEnd());
    const auto written = bindings.toString (juce::XmlElement::TextFormat().withoutHeader());
    // The lines between the root's start and end tags, each ending in a line end.
    auto lines = written.fromFirstOccurrenceOf ("\n", false, false);
    lines = lines.substring (0, lines.lastIndexOf ("</"));
    if (newLine == "\n")
        lines = lines.replace ("\r\n", "\n");
    const auto block = lines.toStdString();

    const auto map = outline();
    if (map.rootEmpty)
    {
        content.replace (map.rootSelfClose, map.rootOpenEnd - map.rootSelfClose,
                         ">" + newLine.toStdString() + block + "</" + map.rootTag + ">");
        return;
    }

    auto at = map.rootCloseStart;
    while (at > 0 && (content[at - 1] == ' ' || content[at - 1] == '\t'))
        --at;
    if (at > 0 && content[at - 1] == '\n')
        content.insert (at, block);
    else
        content.insert (map.rootCloseStart, newLine.toStdString() + block);
}
} // namespace quillmoor
