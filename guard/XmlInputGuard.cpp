#include "guard/XmlInputGuard.h"
#include "guard/RegularFile.h"

#include <cstring>
#include <limits>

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

bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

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

// Walks the text the way JUCE's XmlDocument reads it. Only a plain form is accepted, one on
// which the two cannot disagree about where an element starts or ends: no white space after
// '<', nothing but attributes inside a tag, every value quoted, every '&' a predefined or
// numeric reference (any other entity would make the reader search ahead for a ';' past the
// end of the value), no document type declaration, processing instructions only before the
// root element. What follows the root element is not read.
class StructureScan
{
public:
    StructureScan (const char* begin, const char* end, XmlInputGuard::OutlineVisitor* outlineVisitor) noexcept
        : p (begin), e (end), visitor (outlineVisitor)
    {
    }

    Verdict run()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return Verdict::malformed;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return Verdict::malformed;
            }
            else
            {
                break;
            }
        }

        if (! startsWith ("<") || ! isNameChar (peek (1)))
            return Verdict::malformed;

        for (;;) // at the '<' of a start tag
        {
            if (++depth > XmlInputGuard::maxDepth)
                return Verdict::tooDeep;

            ++p;
            const auto* name = p;
            skipName();

            if (reportsOutline())
                visitor->startElement (depth - 1, { name, (size_t) (p - name) });

            const auto tag = readRestOfTag();

            if (tag == Tag::bad)
                return Verdict::malformed;

            if (tag == Tag::empty && --depth == 0)
                return Verdict::accepted;

            const auto next = readContent();

            if (next == Content::bad)
                return Verdict::malformed;

            if (next == Content::rootClosed)
                return Verdict::accepted;
        }
    }

private:
    enum class Tag { open, empty, bad };
    enum class Content { startTag, rootClosed, bad };

    const char* p;
    const char* const e;
    XmlInputGuard::OutlineVisitor* const visitor;
    int depth = 0;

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
        for (;;)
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
                // The reader takes everything up to the next '>' for the close tag.
                if (! skipPast (2, ">"))
                    return Content::bad;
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

    const auto* bytes = static_cast<const unsigned char*> (raw.getData());
    const auto size = raw.getSize();

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return utf16ToUtf8 (bytes + 2, size - 2, bytes[0] == 0xfe, utf8) ? Verdict::accepted : Verdict::badEncoding;

    const size_t bom = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    utf8 = juce::MemoryBlock (bytes + bom, size - bom);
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
    juce::String result;
    result.preallocateBytes (value.size());
    size_t done = 0;

    for (auto amp = value.find ('&'); amp != std::string_view::npos; amp = value.find ('&', done))
    {
        result += juce::String::fromUTF8 (value.data() + done, (int) (amp - done));
        const auto semicolon = value.find (';', amp);
        if (semicolon == std::string_view::npos)
            return result + juce::String::fromUTF8 (value.data() + amp, (int) (value.size() - amp));

        const auto name = value.substr (amp + 1, semicolon - amp - 1);
        done = semicolon + 1;

        if (name == "amp")       result += '&';
        else if (name == "quot") result += '"';
        else if (name == "apos") result += '\'';
        else if (name == "lt")   result += '<';
        else if (name == "gt")   result += '>';
        else if (name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            juce::uint32 code = 0;
            for (auto c : name.substr (hex ? 2 : 1))
                code = code * (hex ? 16u : 10u) + (juce::uint32) digitValue (c, hex);
            result += juce::String::charToString ((juce::juce_wchar) code);
        }
    }

    return result + juce::String::fromUTF8 (value.data() + done, (int) (value.size() - done));
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock utf8;

    if (readFile (file, maxBytes, utf8) != Verdict::accepted)
        return {};

    return parse (static_cast<const char*> (utf8.getData()), utf8.getSize(), std::numeric_limits<size_t>::max());
}
} // namespace quillmoor
