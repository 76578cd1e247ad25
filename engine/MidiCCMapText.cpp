/*
 * Edits the controller map's XML text in place by working on byte offsets rather than rebuilding a
 * document. outline() scans the text once and records where the root's tags are, where each
 * element directly inside it starts and ends, where its start tag closes and where each attribute
 * value lies. Each editing method calls outline() again and then splices `content` at those
 * offsets, working from the back so that earlier offsets stay valid. lineEnd() supplies the line
 * end for any new text, bytes() turns the UTF-8 content back into the file's encoding, and
 * encodingOf reads that encoding from the file's first bytes.
 */
#include "engine/MidiCCMapText.h"
#include "guard/XmlInputGuard.h"
#include "guard/XmlMarkup.h"

#include <algorithm>

namespace quillmoor
{
namespace
{
// Short local names for the scanning helpers that XmlMarkup provides.
constexpr auto isSpace = &XmlMarkup::isSpace;
constexpr auto startsAt = &XmlMarkup::startsAt;
constexpr auto pastMarker = &XmlMarkup::pastMarker;

bool isLineBreak (char c) noexcept { return c == '\r' || c == '\n'; }

// An attribute value as the map's writer has it (numbers and ids), safe inside either quote.
std::string escapedValue (const juce::String& value)
{
    // "&" is replaced first, so the ampersands of the entities added after it are not escaped
    // again: "a<b" becomes "a&lt;b", not "a&amp;lt;b".
    return value.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;").replace ("'", "&apos;").toStdString();
}

// Writes one 16-bit code unit as two bytes, with the high byte first for big endian; 0xfeff gives
// "\xfe\xff" big endian and "\xff\xfe" little endian.
void appendUtf16Unit (std::string& out, juce::uint32 unit, bool bigEndian)
{
    const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}
} // namespace

// The byte-order marks are checked in turn, two bytes for UTF-16 and three for UTF-8. A file with
// no mark, or one too short to hold a mark, counts as plain UTF-8.
MidiCCMapText::Encoding MidiCCMapText::encodingOf (const juce::MemoryBlock& fileBytes) noexcept
{
    const auto* b = static_cast<const unsigned char*> (fileBytes.getData());
    const auto n = fileBytes.getSize();

    if (n >= 2 && b[0] == 0xff && b[1] == 0xfe)
        return Encoding::utf16LittleEndian;
    if (n >= 2 && b[0] == 0xfe && b[1] == 0xff)
        return Encoding::utf16BigEndian;
    if (n >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
        return Encoding::utf8WithBom;
    return Encoding::utf8;
}

MidiCCMapText::MidiCCMapText (std::string text, Encoding e) : content (std::move (text)), encoding (e) {}

std::string MidiCCMapText::bytes() const
{
    switch (encoding)
    {
        case Encoding::utf8:        return content;
        // The three-byte UTF-8 mark is put back in front of the text.
        case Encoding::utf8WithBom: return "\xef\xbb\xbf" + content;
        case Encoding::utf16LittleEndian:
        case Encoding::utf16BigEndian: break;
    }

    const bool bigEndian = encoding == Encoding::utf16BigEndian;
    std::string out;
    // Each UTF-8 byte yields at most one 16-bit unit (a 4-byte sequence yields two), so twice the
    // UTF-8 size plus the 2-byte mark is enough room for the whole output.
    out.reserve (2 * content.size() + 2);
    // The byte-order mark goes first, in the file's own byte order.
    appendUtf16Unit (out, 0xfeff, bigEndian);

    // The text came from UTF-16 the guard accepted, or from the map's own writer: valid UTF-8.
    for (auto p = juce::CharPointer_UTF8 (content.c_str()); ! p.isEmpty();)
    {
        const auto code = (juce::uint32) p.getAndAdvance();
        // A code point below 0x10000 fits in a single unit.
        if (code < 0x10000)
        {
            appendUtf16Unit (out, code, bigEndian);
            continue;
        }
        // Above that, a surrogate pair is written. For U+1F600, code - 0x10000 = 0xF600; 0xF600 >>
        // 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3ff = 0x200 gives 0xDE00.
        appendUtf16Unit (out, 0xd800 + ((code - 0x10000) >> 10), bigEndian);
        appendUtf16Unit (out, 0xdc00 + ((code - 0x10000) & 0x3ff), bigEndian);
    }
    return out;
}

// The file's own line end: the first one in it ("\r\n" in a file of one line, as the writer's).
const char* MidiCCMapText::lineEnd() const noexcept
{
    const auto at = content.find_first_of ("\r\n");
    if (at == std::string::npos)
        return "\r\n";
    if (content[at] == '\n')
        return "\n";
    // A CR followed by an LF counts as "\r\n"; a lone CR gives "\r".
    return startsAt (content, at, "\r\n") ? "\r\n" : "\r";
}

// The guard accepted the text, so it is plain, well-formed XML: quoted attribute values may
// hold '>' but no '<', character data holds no '<', no attribute is given twice and only
// space, tab, CR and LF separate the parts of a tag.
MidiCCMapText::Outline MidiCCMapText::outline() const
{
    // `depth` is 0 outside the root and 1 inside it, where the bindings sit; deeper elements are
    // passed over and recorded only as part of their depth-1 ancestor.
    Outline result;
    int depth = 0;
    size_t pos = 0;

    while ((pos = content.find ('<', pos)) != std::string::npos)
    {
        // When XmlMarkup::pastNonElement returns a later position, everything up to that position
        // is skipped as a whole and the scan resumes after it.
        if (const auto past = XmlMarkup::pastNonElement (content, pos); past != pos)
        {
            pos = past;
            continue;
        }

        if (startsAt (content, pos, "</"))
        {
            // Closing back to depth 1 ends a child of the root, so the last recorded element's
            // range is stretched to just past its end tag. Closing back to 0 is the root's own end
            // tag, which is where insertBeforeEnd puts new text.
            const auto end = pastMarker (content, pos, ">");
            if (--depth == 1 && ! result.bindings.empty())
                result.bindings.back().range.end = end;
            else if (depth == 0)
                result.rootCloseStart = pos;
            pos = end;
            continue;
        }

        Element element;
        // The element's range starts at its '<', and the scan moves past that character to read
        // the tag name.
        element.range.start = pos++;
        // The name ends at whitespace, '/', '>' or the end of the text; std::min turns an npos
        // result into the text's size.
        const auto nameEnd = std::min (content.find_first_of (" \t\r\n/>", pos), content.size());
        const auto tag = content.substr (pos, nameEnd - pos);
        pos = nameEnd;
        bool selfClosing = false;

        // Each pass skips whitespace and then reads either the start tag's end ("/>" or ">") or
        // one attribute.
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
                element.tagEnd = pos;
                selfClosing = true;
                // Moving 2 steps past "/>" leaves `pos` just after the tag, which becomes the
                // element's range end.
                pos += 2;
                break;
            }
            if (content[pos] == '>')
            {
                element.tagEnd = pos;
                ++pos;
                break;
            }

            // The name runs up to '='; the erase on the next line trims any space between the name
            // and '='. The value lies between two of the same quote character, so a value in
            // single quotes may hold double quotes.
            const auto equals = content.find ('=', pos);
            auto name = content.substr (pos, equals - pos);
            name.erase (std::find_if (name.begin(), name.end(), isSpace), name.end());
            const auto quote = content.find_first_of ("\"'", equals);
            const auto close = content.find (content[quote], quote + 1);
            if (name == "paramID")
                element.paramID = XmlInputGuard::expandReferences (std::string_view (content).substr (quote + 1, close - quote - 1));
            // The stored range excludes both quotes; setBinding replaces exactly this span.
            element.attributes.push_back ({ name, { quote + 1, close } });
            pos = close + 1;
        }
        // For a self-closing element this end is final. Otherwise, for a child of the root, the
        // matching end tag stretches it later.
        element.range.end = pos;

        if (depth == 0)
        {
            result.rootTag = tag;
            result.rootOpenEnd = pos;
            result.rootEmpty = selfClosing;
            // A self-closing root has no children and no end tag, so nothing further is scanned;
            // insertBeforeEnd then uses rootSelfClose and rootOpenEnd in place of rootCloseStart.
            if (selfClosing)
                return result;
        }
        else if (depth == 1)
        {
            // Any other element ends as bindings do, and is never taken out.
            if (! juce::String (tag).equalsIgnoreCase ("Binding"))
                element.paramID = {};
            result.bindings.push_back (std::move (element));
        }

        // A self-closing element needs no end tag, so it leaves `depth` unchanged.
        if (! selfClosing)
            ++depth;
    }
    return result;
}

// The element's whole line is removed only when spaces or tabs alone precede it back to the line
// start, and spaces or tabs alone follow it up to a line end ("\r\n" counts as one) or the end of
// the text. "  <Binding/>\r\n" goes entirely; in "<a/><Binding/>" only the element's own bytes go.
void MidiCCMapText::eraseElement (size_t start, size_t end)
{
    // An element alone on its line goes with its line.
    auto lineStart = start;
    while (lineStart > 0 && (content[lineStart - 1] == ' ' || content[lineStart - 1] == '\t'))
        --lineStart;
    if (lineStart == 0 || isLineBreak (content[lineStart - 1]))
    {
        auto lineEndAt = end;
        while (lineEndAt < content.size() && (content[lineEndAt] == ' ' || content[lineEndAt] == '\t'))
            ++lineEndAt;
        if (startsAt (content, lineEndAt, "\r\n"))
            lineEndAt += 2;
        else if (lineEndAt < content.size() && isLineBreak (content[lineEndAt]))
            ++lineEndAt;

        // When something other than a line break follows the trailing blanks, lineEndAt - 1 is not
        // a break, so only [start, end) is erased.
        if (lineEndAt == content.size() || isLineBreak (content[lineEndAt - 1]))
            start = lineStart, end = lineEndAt;
    }
    content.erase (start, end - start);
}

void MidiCCMapText::removeBindingsOf (const juce::StringArray& ids)
{
    // Every element that matches is erased, duplicates included. Elements with an empty paramID,
    // including every non-"Binding" element, are skipped.
    const auto map = outline();

    // From the last, so that the earlier ranges stay where they are.
    for (auto it = map.bindings.rbegin(); it != map.bindings.rend(); ++it)
        if (it->paramID.isNotEmpty() && ids.contains (it->paramID))
            eraseElement (it->range.start, it->range.end);
}

bool MidiCCMapText::setBinding (const juce::String& id, const juce::XmlElement& binding, bool atEnd)
{
    const auto map = outline();
    // The pointers point into `map`, which lives until the method returns; offsets in it go stale
    // once `content` is changed.
    std::vector<const Element*> named;
    for (auto& element : map.bindings)
        if (element.paramID.isNotEmpty() && element.paramID == id)
            named.push_back (&element);
    if (named.empty())
        return false;

    // The last element names the binding the reader ends with: it takes the new values, each
    // in its own attribute (one it lacks is added), so that what this version does not know of
    // it stays.
    const auto& kept = *named.back();
    // `rewritten` is a copy of the kept element's text, so every offset into it is taken relative
    // to kept.range.start.
    auto rewritten = content.substr (kept.range.start, kept.range.end - kept.range.start);
    std::vector<std::pair<Range, std::string>> edits;
    std::string added;

    for (int i = 0; i < binding.getNumAttributes(); ++i)
    {
        const auto name = binding.getAttributeName (i).toStdString();
        const auto value = escapedValue (binding.getAttributeValue (i));
        // The kept element already names `id`, so its paramID is left untouched.
        if (name == "paramID")
            continue;

        const auto attribute = std::find_if (kept.attributes.begin(), kept.attributes.end(),
                                             [&name] (const Attribute& a) { return a.name == name; });
        if (attribute != kept.attributes.end())
            edits.push_back ({ attribute->value, value });
        else
            added += " " + name + "=\"" + value + "\"";
    }

    const auto offset = kept.range.start;
    // tagEnd lies after every attribute value, so inserting the new attributes there first leaves
    // every edit range where it was. In <Binding paramID="a" cc="3"/> the new attributes land just
    // before "/>".
    rewritten.insert (kept.tagEnd - offset, added);
    // Replacing from the highest start down keeps each earlier start valid, even when a new
    // value's length differs from the old one.
    std::sort (edits.begin(), edits.end(), [] (const auto& a, const auto& b) { return a.first.start > b.first.start; });
    for (const auto& [range, value] : edits)
        rewritten.replace (range.start - offset, range.end - range.start, value);

    if (! atEnd)
        content.replace (kept.range.start, kept.range.end - kept.range.start, rewritten);

    // Without atEnd, the first reverse step is the kept element and is skipped. With atEnd, every
    // named element goes, and the rewritten copy returns through insertBeforeEnd, which runs
    // outline() again on the shortened text.
    for (auto it = named.rbegin() + (atEnd ? 0 : 1); it != named.rend(); ++it)
        eraseElement ((*it)->range.start, (*it)->range.end);

    if (atEnd)
        insertBeforeEnd ("  " + rewritten + lineEnd());
    return true;
}

void MidiCCMapText::append (const juce::XmlElement& bindings)
{
    if (bindings.getNumChildElements() == 0)
        return;

    const juce::String newLine (lineEnd());
    // The written text starts with the root's start tag and ends with its end tag. The next two
    // steps cut both off, leaving the child lines, whose "\r\n" line ends are then swapped for the
    // file's own.
    const auto written = bindings.toString (juce::XmlElement::TextFormat().withoutHeader());
    // The lines between the root's start and end tags, each ending in a line end.
    auto lines = written.fromFirstOccurrenceOf ("\n", false, false);
    lines = lines.substring (0, lines.lastIndexOf ("</"));
    insertBeforeEnd (lines.replace ("\r\n", newLine).toStdString());
}

void MidiCCMapText::insertBeforeEnd (const std::string& lines)
{
    const std::string newLine (lineEnd());
    const auto map = outline();
    // An empty root "<MIDICCMap/>" has its "/>" replaced with ">", a line end, the new lines and a
    // matching end tag, so the root becomes an open element.
    if (map.rootEmpty)
    {
        content.replace (map.rootSelfClose, map.rootOpenEnd - map.rootSelfClose, ">" + newLine + lines + "</" + map.rootTag + ">");
        return;
    }

    auto at = map.rootCloseStart;
    while (at > 0 && (content[at - 1] == ' ' || content[at - 1] == '\t'))
        --at;
    // When only blanks precede the root's end tag on its line, the lines go before those blanks,
    // so the end tag keeps its indent. In "<MIDICCMap></MIDICCMap>" a line end is inserted first,
    // directly before the end tag.
    if (at > 0 && isLineBreak (content[at - 1]))
        content.insert (at, lines);
    else
        content.insert (map.rootCloseStart, newLine + lines);
}
} // namespace quillmoor
