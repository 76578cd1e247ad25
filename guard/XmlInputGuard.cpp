#include "guard/XmlInputGuard.h"
#include "guard/RegularFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace quillmoor
{
namespace
{
using Verdict = XmlInputGuard::Verdict;

const char* endOfText (const char* text, size_t numBytes) noexcept
{
    // An empty file leaves the block without data: memchr must never see a null pointer.
    if (text == nullptr || numBytes == 0)
        return text;

    auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return zero != nullptr ? zero : text + numBytes;
}

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool isValidUtf8 (const char* begin, const char* end) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (begin);
    auto* const e = reinterpret_cast<const unsigned char*> (end);

    while (p < e)
    {
        // Eight bytes at a time while they are all ASCII, as most of a document is.
        if (e - p >= 8)
        {
            juce::uint64 word;
            std::memcpy (&word, p, sizeof (word));
            if ((word & 0x8080808080808080ull) == 0)
            {
                p += 8;
                continue;
            }
        }

        const auto lead = *p;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // range of the byte after the lead

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
        else
            return false;

        if (e - p <= extra || p[1] < low || p[1] > high)
            return false;

        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += extra + 1;
    }

    return true;
}

// XML's white space only. JUCE's reader also skips \v and \f, which no well-formed document
// holds between its markup; a tag holding them would be read one way and edited another.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character of a numeric reference; codes no text can hold (zero, a surrogate, beyond
// U+10FFFF, none of which the check lets through) are left out.
void appendUtf8 (std::string& out, juce::uint32 code)
{
    if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
        return;

    if (code < 0x80)
    {
        out += (char) code;
        return;
    }

    char bytes[4];
    int n = 0;
    if (code < 0x800)
        bytes[n++] = (char) (0xc0 | (code >> 6));
    else if (code < 0x10000)
        bytes[n++] = (char) (0xe0 | (code >> 12)), bytes[n++] = (char) (0x80 | ((code >> 6) & 0x3f));
    else
        bytes[n++] = (char) (0xf0 | (code >> 18)), bytes[n++] = (char) (0x80 | ((code >> 12) & 0x3f)),
        bytes[n++] = (char) (0x80 | ((code >> 6) & 0x3f));
    bytes[n++] = (char) (0x80 | (code & 0x3f));
    out.append (bytes, (size_t) n);
}

// JUCE's identifier characters in ASCII; names of ours never leave ASCII.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The distinct names of one document, up to the cap: an open-addressed table of indices into
// the names met so far (views into the text), cleared in a few kilobytes.
class NameSet
{
public:
    // The name's number (0 for the first name met), or -1 once the name would be one more
    // than the cap allows.
    int add (std::string_view name) noexcept
    {
        auto slot = hash (name) & (tableSize - 1);

        for (; table[slot] != 0; slot = (slot + 1) & (tableSize - 1))
        {
            const auto& known = names[table[slot] - 1];
            if (known.size == name.size() && std::memcmp (known.data, name.data(), name.size()) == 0)
                return table[slot] - 1;
        }

        if (count == XmlInputGuard::maxDistinctNames)
            return -1;

        names[count] = { name.data(), name.size() };
        table[slot] = (juce::uint16) ++count;
        return count - 1;
    }

private:
    static constexpr size_t tableSize = 2 * (size_t) XmlInputGuard::maxDistinctNames;
    static_assert ((tableSize & (tableSize - 1)) == 0 && tableSize <= 65536);

    struct Name
    {
        const char* data;
        size_t size;
    };

    static size_t hash (std::string_view name) noexcept
    {
        juce::uint32 h = 2166136261u; // FNV-1a
        for (auto c : name)
            h = (h ^ (unsigned char) c) * 16777619u;
        return h;
    }

    std::array<juce::uint16, tableSize> table {};
    std::array<Name, (size_t) XmlInputGuard::maxDistinctNames> names; // the first `count` are set
    int count = 0;
};

// Walks the text the way JUCE's XmlDocument reads it. Only a plain, well-formed form is
// accepted, one on which the two cannot disagree about where an element starts or ends: no
// white space after '<', nothing but attributes inside a tag (no name twice, only XML's white
// space between them), every value quoted, every '&' a
// predefined or numeric reference (any other entity would make the reader search ahead for a
// ';' past the end of the value), every close tag naming the element it closes, no document
// type declaration, processing instructions only outside the root element, and after the root
// nothing but them, comments and white space (the reader never looks there: what a document
// meant to say after its root would be lost). Every step moves forward: linear in the text.
class StructureScan
{
public:
    StructureScan (const char* begin, const char* end, XmlInputGuard::OutlineVisitor* outlineVisitor) noexcept
        : p (begin), e (end), visitor (outlineVisitor)
    {
    }

    Verdict run()
    {
        if (! skipOutsideRoot() || ! startsWith ("<") || ! isNameChar (peek (1)))
            return Verdict::malformed;

        for (;;) // at the '<' of a start tag
        {
            if (++depth > XmlInputGuard::maxDepth)
                return Verdict::tooDeep;

            ++p;
            const auto* name = p;
            skipName();
            const std::string_view tagName (name, (size_t) (p - name));
            openTags[(size_t) depth - 1] = tagName;

            if (names.add (tagName) < 0)
                return Verdict::tooManyNames;

            if (reportsOutline())
                visitor->startElement (depth - 1, tagName);

            const auto tag = readRestOfTag();

            if (tag == Tag::bad)
                return Verdict::malformed;

            if (tag == Tag::tooManyNames)
                return Verdict::tooManyNames;

            if (tag == Tag::empty && --depth == 0)
                return readAfterRoot();

            const auto next = readContent();

            if (next == Content::bad)
                return Verdict::malformed;

            if (next == Content::rootClosed)
                return readAfterRoot();
        }
    }

private:
    enum class Tag { open, empty, tooManyNames, bad };
    enum class Content { startTag, rootClosed, bad };

    const char* p;
    const char* const e;
    XmlInputGuard::OutlineVisitor* const visitor;
    int depth = 0;
    std::array<std::string_view, (size_t) XmlInputGuard::maxDepth> openTags;
    NameSet names;
    // For each name, the last element (counted from 1) that had it as an attribute: a name
    // given twice on one element is read by its first value and could be edited by its last.
    std::array<juce::uint32, (size_t) XmlInputGuard::maxDistinctNames> attributeOf {};
    juce::uint32 elementCount = 0;

    // White space, comments and processing instructions, as they may stand before and after the
    // root element; false at one that is never closed.
    bool skipOutsideRoot() noexcept
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // Only those, up to the end of the text.
    Verdict readAfterRoot() noexcept
    {
        return skipOutsideRoot() && p == e ? Verdict::accepted : Verdict::malformed;
    }

    // The document element and the elements directly inside it.
    bool reportsOutline() const noexcept { return visitor != nullptr && depth <= 2; }

    char peek (size_t offset) const noexcept { return (size_t) (e - p) > offset ? p[offset] : 0; }

    bool startsWith (const char* s) const noexcept
    {
        const auto n = std::strlen (s);
        return (size_t) (e - p) >= n && std::memcmp (p, s, n) == 0;
    }

    void skipSpace() noexcept
    {
        while (p < e && isSpace (*p))
            ++p;
    }

    void skipName() noexcept
    {
        while (p < e && isNameChar (*p))
            ++p;
    }

    // Skips `skip` bytes, then past the next `terminator`.
    bool skipPast (size_t skip, const char* terminator) noexcept
    {
        const auto n = std::strlen (terminator);
        for (auto* q = p + skip; (size_t) (e - q) >= n; ++q)
        {
            if (std::memcmp (q, terminator, n) == 0)
            {
                p = q + n;
                return true;
            }
        }
        return false;
    }

    // After the tag name: attributes, then '>' or "/>".
    Tag readRestOfTag()
    {
        ++elementCount;

        for (int attributes = 0;; ++attributes)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                p += 2;
                return Tag::empty;
            }

            if (startsWith (">"))
            {
                ++p;
                return Tag::open;
            }

            if (p == e || ! isNameChar (*p))
                return Tag::bad;

            const auto* name = p;
            skipName();
            const std::string_view attributeName (name, (size_t) (p - name));

            const auto number = attributes == XmlInputGuard::maxAttributesPerElement ? -1 : names.add (attributeName);
            if (number < 0)
                return Tag::tooManyNames;

            if (std::exchange (attributeOf[(size_t) number], elementCount) == elementCount)
                return Tag::bad;

            skipSpace();

            if (! startsWith ("="))
                return Tag::bad;

            ++p;
            skipSpace();

            if (! startsWith ("\"") && ! startsWith ("'"))
                return Tag::bad;

            const char quote = *p++;
            const auto* value = p;

            for (;;)
            {
                if (p == e)
                    return Tag::bad;

                if (*p == quote)
                {
                    if (reportsOutline())
                        visitor->attribute (depth - 1, attributeName, { value, (size_t) (p - value) });
                    ++p;
                    break;
                }

                if (*p == '&')
                {
                    if (! skipReference())
                        return Tag::bad;
                }
                else
                {
                    ++p;
                }
            }
        }
    }

    // Text, comments and CDATA of the innermost open element, up to the next start tag; close
    // tags on the way end their elements. No processing instruction: followed by text, one makes
    // the reader go round in circles for ever.
    Content readContent() noexcept
    {
        for (;;)
        {
            if (p == e)
                return Content::bad;

            if (*p == '&')
            {
                if (! skipReference())
                    return Content::bad;
                continue;
            }

            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return Content::bad;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return Content::bad;
            }
            else if (startsWith ("</"))
            {
                // The reader takes everything up to the next '>' for the close tag, whatever
                // it names; only the name of the open element, and white space, is its own.
                const auto& open = openTags[(size_t) depth - 1];
                p += 2;
                if ((size_t) (e - p) < open.size() || std::memcmp (p, open.data(), open.size()) != 0)
                    return Content::bad;
                p += open.size();
                skipSpace();
                if (! startsWith (">"))
                    return Content::bad;
                ++p;
                if (--depth == 0)
                    return Content::rootClosed;
            }
            else if (isNameChar (peek (1)))
            {
                return Content::startTag;
            }
            else
            {
                return Content::bad;
            }
        }
    }

    // At '&': one of the five predefined entities, or a numeric reference to a character other
    // than zero or a surrogate.
    bool skipReference() noexcept
    {
        ++p;

        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (! startsWith ("#"))
            return false;

        ++p;
        const bool hex = startsWith ("x") || startsWith ("X");
        if (hex)
            ++p;

        juce::uint32 code = 0;
        int digits = 0;

        for (; p < e && *p != ';'; ++p)
        {
            const auto digit = digitValue (*p, hex);
            if (digit < 0 || ++digits > (hex ? 6 : 7))
                return false;
            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        if (p == e || digits == 0)
            return false;

        ++p;
        return code >= 1 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }
};

juce::uint32 utf16Unit (const unsigned char* at, bool bigEndian) noexcept
{
    return bigEndian ? (juce::uint32) (at[0] << 8 | at[1]) : (juce::uint32) (at[0] | at[1] << 8);
}

// Strict: an odd length or an unpaired surrogate is no UTF-16. The text ends at a zero unit.
bool utf16ToUtf8 (const unsigned char* data, size_t numBytes, bool bigEndian, juce::MemoryBlock& utf8)
{
    if (numBytes % 2 != 0)
        return false;

    juce::MemoryOutputStream out;

    for (size_t i = 0; i < numBytes; i += 2)
    {
        auto code = utf16Unit (data + i, bigEndian);

        if (code == 0)
            break;

        if (code >= 0xdc00 && code <= 0xdfff)
            return false;

        if (code >= 0xd800 && code <= 0xdbff)
        {
            if (i + 4 > numBytes)
                return false;

            const auto low = utf16Unit (data + i + 2, bigEndian);
            if (low < 0xdc00 || low > 0xdfff)
                return false;

            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }

        out.appendUTF8Char ((juce::juce_wchar) code);
    }

    utf8 = out.getMemoryBlock();
    return true;
}

Verdict checkText (const char* begin, const char* end, XmlInputGuard::OutlineVisitor* visitor = nullptr)
{
    if (! isValidUtf8 (begin, end))
        return Verdict::badEncoding;

    return StructureScan (begin, end, visitor).run();
}
} // namespace

XmlInputGuard::Verdict XmlInputGuard::check (const char* text, size_t numBytes, size_t maxBytes) noexcept
{
    if (text == nullptr)
        return Verdict::malformed;

    const auto* end = endOfText (text, numBytes);

    if ((size_t) (end - text) > maxBytes)
        return Verdict::tooLarge;

    return checkText (text, end);
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const char* text, size_t numBytes, size_t maxBytes)
{
    if (check (text, numBytes, maxBytes) != Verdict::accepted)
        return {};

    const auto* end = endOfText (text, numBytes);
    return juce::parseXML (juce::String::fromUTF8 (text, (int) (end - text)));
}

XmlInputGuard::Verdict XmlInputGuard::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& utf8)
{
    juce::MemoryBlock raw;

    switch (RegularFile::read (file, maxBytes, raw))
    {
        case RegularFile::Result::read: break;
        case RegularFile::Result::tooLarge: return Verdict::tooLarge;
        case RegularFile::Result::unreadable: return Verdict::unreadable;
    }

    const auto verdict = decode (raw);
    utf8 = std::move (raw);
    return verdict;
}

XmlInputGuard::Verdict XmlInputGuard::decode (juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
    {
        juce::MemoryBlock utf8;
        if (! utf16ToUtf8 (data + 2, size - 2, data[0] == 0xfe, utf8))
            return Verdict::badEncoding;
        bytes = std::move (utf8);
        return Verdict::accepted;
    }

    // UTF-8 as read, without a copy: a scan reads thousands of presets.
    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
        bytes.removeSection (0, 3);
    return Verdict::accepted;
}

XmlInputGuard::Verdict XmlInputGuard::checkFile (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock utf8;
    const auto read = readFile (file, maxBytes, utf8);

    if (read != Verdict::accepted)
        return read;

    // The size was capped as stored; UTF-16 may grow a little on the way to UTF-8.
    return check (static_cast<const char*> (utf8.getData()), utf8.getSize(), std::numeric_limits<size_t>::max());
}

XmlInputGuard::Verdict XmlInputGuard::checkFile (const juce::File& file, size_t maxBytes, OutlineVisitor& visitor)
{
    juce::MemoryBlock utf8;
    const auto read = readFile (file, maxBytes, utf8);

    if (read != Verdict::accepted)
        return read;

    const auto* text = static_cast<const char*> (utf8.getData());
    return checkText (text, endOfText (text, utf8.getSize()), &visitor);
}

juce::String XmlInputGuard::expandReferences (std::string_view value)
{
    // Only what the check lets through: the five predefined entities and numeric references.
    // The UTF-8 is built once and becomes a String once: a juce::String appended to piece by
    // piece measures itself at every append, which made a name of 700,000 references cost
    // seconds at every scan.
    std::string utf8;
    utf8.reserve (value.size());
    size_t done = 0;

    for (auto amp = value.find ('&'); amp != std::string_view::npos; amp = value.find ('&', done))
    {
        utf8.append (value.data() + done, amp - done);
        const auto semicolon = value.find (';', amp);
        if (semicolon == std::string_view::npos)
        {
            done = amp;
            break;
        }

        const auto name = value.substr (amp + 1, semicolon - amp - 1);
        done = semicolon + 1;

        if (name == "amp")       utf8 += '&';
        else if (name == "quot") utf8 += '"';
        else if (name == "apos") utf8 += '\'';
        else if (name == "lt")   utf8 += '<';
        else if (name == "gt")   utf8 += '>';
        else if (name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            juce::uint32 code = 0;
            for (auto c : name.substr (hex ? 2 : 1))
                code = std::min (code * (hex ? 16u : 10u) + (juce::uint32) std::max (0, digitValue (c, hex)), 0x110000u);
            appendUtf8 (utf8, code);
        }
    }

    utf8.append (value.data() + done, value.size() - done);
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock utf8;

    if (readFile (file, maxBytes, utf8) != Verdict::accepted)
        return {};

    return parse (static_cast<const char*> (utf8.getData()), utf8.getSize(), std::numeric_limits<size_t>::max());
}
} // namespace quillmoor
