#include "guard/XmlInputGuard.h"
#include "guard/RegularFile.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using quillmoor::XmlInputGuard;
using Verdict = XmlInputGuard::Verdict;

namespace
{
constexpr size_t noCap = 1u << 30;

Verdict check (const std::string& text, size_t cap = noCap)
{
    return XmlInputGuard::check (text.data(), text.size(), cap);
}

std::string repeated (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

const char* name (Verdict v)
{
    switch (v)
    {
        case Verdict::accepted: return "accepted";
        case Verdict::tooLarge: return "tooLarge";
        case Verdict::badEncoding: return "badEncoding";
        case Verdict::tooDeep: return "tooDeep";
        case Verdict::tooManyNames: return "tooManyNames";
        case Verdict::malformed: return "malformed";
        case Verdict::unreadable: return "unreadable";
    }
    return "?";
}

// Elements open at once in a parsed document (text is no element the reader recurses into).
int depthOf (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

struct Case
{
    const char* label;
    std::string text;
    Verdict expected;
};

void expectVerdicts (const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_STREQ (name (check (c.text)), name (c.expected)) << c.label;
}

void expectParsedAsJuceParses (const std::string& text, const std::string& label)
{
    const auto guarded = XmlInputGuard::parse (text.data(), text.size(), noCap);
    const auto plain = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (guarded, nullptr) << label;
    ASSERT_NE (plain, nullptr) << label;
    EXPECT_TRUE (guarded->isEquivalentTo (plain.get(), false)) << label;
}
}

// What the plug-in's own writers produce, and the plain XML a hand edit keeps, is read, and read
// exactly as JUCE reads it unguarded.
TEST (XmlInputGuard, PlainDocumentsAreAcceptedAndParsedAsJuceParsesThem)
{
    const std::vector<std::string> documents {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale><PARAM id=\"ps1\" value=\"0.5\"/></Brenvale>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDICCMap>\r\n  <Binding cc=\"74\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>\r\n</MIDICCMap>\r\n",
        "<Brenvale>\n  <PROGRAM NAME=\"A &quot;quoted&quot; &amp; &lt;odd&gt; name\" TYPE='Choir' AUTHOR=\"\"/>\n"
        "  <NOTES TEXT=\"line&#10;next&#9;tab &#233;t&#xe9; &#128512; \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"/>\n</Brenvale>",
        "<!-- made by hand --><?pi </root>?><root a=\"</root>\" b='<x>'><![CDATA[</root><y>]]><!--</root>-->text &amp; more"
        "<child/></root>\r\n<!-- a comment after the root --> <?pi after it?>\n",
        "<a b = \"1\"\tc=\"2\"\n/>",
        nested (XmlInputGuard::maxDepth),
    };

    for (const auto& text : documents)
    {
        ASSERT_STREQ (name (check (text)), "accepted") << text;
        expectParsedAsJuceParses (text, text);
    }
}

// The faults the guard is there for, each in its smallest form.
TEST (XmlInputGuard, NestingIsCountedAsTheReaderNests)
{
    const int deep = XmlInputGuard::maxDepth + 1;
    const auto closers = repeated ("</a>", deep);

    expectVerdicts ({
        { "one level too deep", nested (deep), Verdict::tooDeep },
        { "self-closing element at the limit", repeated ("<a>", deep - 2) + "<a/>" + repeated ("</a>", deep - 2), Verdict::accepted },
        { "self-closing element beyond it", repeated ("<a>", deep - 1) + "<a/>" + repeated ("</a>", deep - 1), Verdict::tooDeep },
        { "siblings are not nesting", "<r>" + repeated ("<a></a><b/>", 1000) + "</r>", Verdict::accepted },
        // Closing tags where the reader does not see any must not pay for the nesting after them.
        { "closing tags in a comment", "<r><!--" + closers + "-->" + nested (deep) + "</r>", Verdict::tooDeep },
        { "closing tags in a comment before the root", "<!--" + closers + "-->" + nested (deep), Verdict::tooDeep },
        { "closing tags in CDATA", "<r><![CDATA[" + closers + "]]>" + nested (deep) + "</r>", Verdict::tooDeep },
        { "closing tags in a processing instruction", "<?p " + closers + "?>" + nested (deep), Verdict::tooDeep },
        { "closing tags in a quoted value", "<r a=\"" + closers + "\" b='" + closers + "'>" + nested (deep) + "</r>", Verdict::tooDeep },
        { "self-closing look-alike in a value", repeated ("<a x=\"/>\">", deep) + repeated ("</a>", deep), Verdict::tooDeep },
    });
}

TEST (XmlInputGuard, OnlyPlainXmlIsAccepted)
{
    expectVerdicts ({
        // Entities of a document type expand into elements the scan never sees, or read files.
        { "document type", "<!DOCTYPE r [<!ENTITY e \"<a><a></a></a>\">]><r>&e;</r>", Verdict::malformed },
        { "unknown entity", "<r a=\"&e;\"/>", Verdict::malformed },
        // The reader would look for the ';' past the closing quote.
        { "ampersand without reference", "<r a=\"x & y\"/>", Verdict::malformed },
        { "reference without semicolon", "<r a=\"&amp\"/>", Verdict::malformed },
        { "reference to character zero", "<r a=\"&#0;\"/>", Verdict::malformed },
        { "reference to a surrogate", "<r a=\"&#xD800;\"/>", Verdict::malformed },
        { "reference beyond Unicode", "<r a=\"&#x110000;\"/>", Verdict::malformed },
        { "reference with too many digits", "<r a=\"&#00000065;\"/>", Verdict::malformed },
        { "empty reference", "<r>&#;</r>", Verdict::malformed },
        { "unquoted value", "<r a=1/>", Verdict::malformed },
        { "attribute without value", "<r a/>", Verdict::malformed },
        { "comment inside a tag", "<r <!-- x --> a=\"1\"/>", Verdict::malformed },
        { "space after the bracket", "< r/>", Verdict::malformed },
        { "text before the root", "x<r/>", Verdict::malformed },
        { "close tag before the root", "</r><r/>", Verdict::malformed },
        { "no element at all", "<?xml version=\"1.0\"?><!-- -->", Verdict::malformed },
        { "empty text", "", Verdict::malformed },
        { "root never closed", "<r><a></a>", Verdict::malformed },
        { "tag never closed", "<r a=\"1\"", Verdict::malformed },
        { "value never closed", "<r a=\"1/>", Verdict::malformed },
        { "comment never closed", "<r><!-- </r>", Verdict::malformed },
        { "CDATA never closed", "<r><![CDATA[ </r>", Verdict::malformed },
        { "CDATA before the root", "<![CDATA[x]]><r/>", Verdict::malformed },
        { "other declaration in content", "<r><!ELEMENT r ANY></r>", Verdict::malformed },
        // Followed by text, the reader loops for ever on it.
        { "processing instruction in content", "<r><?p?>x</r>", Verdict::malformed },
        { "non-ASCII white space in a tag", "<r\xc2\xa0" "a=\"1\"/>", Verdict::malformed },
        // The reader keeps both and reads the first; an edit could change the last.
        { "an attribute given twice", "<r><a x=\"1\" y=\"2\" x=\"3\"/></r>", Verdict::malformed },
        { "an attribute given twice on the root", "<r x='1' x='1'/>", Verdict::malformed },
        // Not XML's white space, though the reader skips them.
        { "vertical tab in a tag", "<r><a\vx=\"1\"/></r>", Verdict::malformed },
        { "form feed in a tag", "<r><a x=\"1\"\f/></r>", Verdict::malformed },
        { "form feed in a close tag", "<r></r\f>", Verdict::malformed },
        { "vertical tab before the root", "\v<r/>", Verdict::malformed },
        { "one name on two elements", "<r x=\"1\"><a x=\"2\"/><a x=\"3\"/></r>", Verdict::accepted },
        { "tab, CR and LF in a tag", "<r\tx=\"1\"\r\ny\n=\r'2'\t/>", Verdict::accepted },
    });
}

TEST (XmlInputGuard, TextMustBeStrictUtf8)
{
    expectVerdicts ({
        { "lead byte at the very end", "<r a=\"\xf0", Verdict::badEncoding },
        { "cut sequence inside a value", "<r a=\"\xe2\x82\"/>", Verdict::badEncoding },
        { "overlong slash", "<r a=\"\xc0\xaf\"/>", Verdict::badEncoding },
        { "overlong three-byte form", "<r a=\"\xe0\x80\xaf\"/>", Verdict::badEncoding },
        { "encoded surrogate", "<r a=\"\xed\xa0\x80\"/>", Verdict::badEncoding },
        { "beyond U+10FFFF", "<r a=\"\xf4\x90\x80\x80\"/>", Verdict::badEncoding },
        { "lone continuation byte", "<r>\x80</r>", Verdict::badEncoding },
        { "byte 0xff", "<r>\xff</r>", Verdict::badEncoding },
        { "bad byte after the root", "<r/>\xff", Verdict::badEncoding },
        { "largest code point", "<r a=\"\xf4\x8f\xbf\xbf\"/>", Verdict::accepted },
    });

    // The text ends at its first zero byte, as a C string does.
    const std::string withZero ("<r/>\0\xff\xfe", 7);
    EXPECT_EQ (check (withZero), Verdict::accepted);
    EXPECT_EQ (check (std::string ("\0<r/>", 5)), Verdict::malformed);
}

TEST (XmlInputGuard, SizeCapCountsTheTextUpToItsEnd)
{
    const std::string text = "<r>" + std::string (93, ' ') + "</r>"; // 100 bytes
    EXPECT_EQ (check (text, 100), Verdict::accepted);
    EXPECT_EQ (check (text, 99), Verdict::tooLarge);
    EXPECT_EQ (XmlInputGuard::parse (text.data(), text.size(), 99), nullptr);

    const std::string padded = text + std::string (1, '\0') + std::string (1000, 'x');
    EXPECT_EQ (check (padded, 100), Verdict::accepted);
}

// Preset and map files: UTF-8 with or without a byte-order mark, UTF-16 with one (as editors
// save them); anything else, or anything too large, is not read.
TEST (XmlInputGuard, FilesInTheEncodingsEditorsWrite)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("xml-guard-files");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    auto fileWith = [&] (const char* fileName, const std::string& bytes)
    {
        const auto file = folder.getChildFile (fileName);
        if (bytes.empty())
            file.create(); // replaceWithData would delete it
        else
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    };

    auto utf16 = [] (const std::u16string& text, bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (auto unit : text)
        {
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }
        return bytes;
    };

    const std::u16string document = u"<r a=\"\u00e9\U0001F600\"/>";
    std::u16string deep16;
    for (int i = 0; i <= XmlInputGuard::maxDepth; ++i)
        deep16 = u"<a>" + deep16 + u"</a>";

    struct FileCase { const char* label; juce::File file; Verdict expected; };
    const std::vector<FileCase> cases {
        { "UTF-8", fileWith ("plain.xml", "<r a=\"\xc3\xa9\xf0\x9f\x98\x80\"/>"), Verdict::accepted },
        { "UTF-8 with mark", fileWith ("marked.xml", "\xef\xbb\xbf<r a=\"\xc3\xa9\xf0\x9f\x98\x80\"/>"), Verdict::accepted },
        { "UTF-16 little-endian", fileWith ("le.xml", utf16 (document, false)), Verdict::accepted },
        { "UTF-16 big-endian", fileWith ("be.xml", utf16 (document, true)), Verdict::accepted },
        { "UTF-16 unpaired surrogate", fileWith ("lone.xml", utf16 (u"<r a=\"\xd800\"/>", false)), Verdict::badEncoding },
        { "UTF-16 odd length", fileWith ("odd.xml", utf16 (u"<r/>", false) + "x"), Verdict::badEncoding },
        { "UTF-16 nested too deep", fileWith ("deep16.xml", utf16 (deep16, false)), Verdict::tooDeep },
        { "too large", fileWith ("large.xml", "<r>" + std::string (2000, ' ') + "</r>"), Verdict::tooLarge },
        { "empty", fileWith ("empty.xml", ""), Verdict::malformed },
        { "missing", folder.getChildFile ("missing.xml"), Verdict::unreadable },
        { "a folder", folder, Verdict::unreadable },
    };

    for (const auto& c : cases)
    {
        EXPECT_STREQ (name (XmlInputGuard::checkFile (c.file, 1000)), name (c.expected)) << c.label;
        const auto parsed = XmlInputGuard::parse (c.file, 1000);
        EXPECT_EQ (parsed != nullptr, c.expected == Verdict::accepted) << c.label;
        if (parsed != nullptr)
        {
            EXPECT_EQ (parsed->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x98\x80"))) << c.label;
        }
    }

    folder.deleteRecursively();
}

// Only regular files are read. A named pipe without a writer would hold an open for reading
// for ever, /dev/zero would never end, a socket cannot be read: each is unreadable, also behind
// a link, and is never opened (the watchdog ends the test should an open wait).
TEST (XmlInputGuard, OnlyRegularFilesAreRead)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("xml-guard-special");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };

    ASSERT_EQ (::mkfifo (path ("pipe.xml").c_str(), 0600), 0);
    ASSERT_EQ (::symlink (path ("pipe.xml").c_str(), path ("to-pipe.xml").c_str()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("to-zero.xml").c_str()), 0);
    const int sock = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", path ("socket.xml").c_str());
    ASSERT_EQ (::bind (sock, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    folder.getChildFile ("plain.xml").replaceWithText ("<r a=\"1\"/>");
    ASSERT_EQ (::symlink (path ("plain.xml").c_str(), path ("to-plain.xml").c_str()), 0);

    {
        Watchdog watchdog ("reading pipes, devices and sockets");
        for (auto* entry : { "pipe.xml", "to-pipe.xml", "to-zero.xml", "socket.xml" })
        {
            const auto file = folder.getChildFile (entry);
            // JUCE takes a socket for a folder.
            EXPECT_EQ (file.existsAsFile(), juce::String (entry) != "socket.xml") << entry;
            EXPECT_FALSE (quillmoor::RegularFile::isRegular (file)) << entry;
            EXPECT_STREQ (name (XmlInputGuard::checkFile (file, 1000)), "unreadable") << entry;
            EXPECT_EQ (XmlInputGuard::parse (file, 1000), nullptr) << entry;
        }
    }

    // A link to a regular file is read as the file.
    EXPECT_TRUE (quillmoor::RegularFile::isRegular (folder.getChildFile ("to-plain.xml")));
    EXPECT_STREQ (name (XmlInputGuard::checkFile (folder.getChildFile ("to-plain.xml"), 1000)), "accepted");

    ::close (sock);
    folder.deleteRecursively();
}

// Random documents built from the pieces where a scan and the reader could disagree: whatever
// the guard accepts, JUCE's reader parses no deeper than the limit. (A disagreement would let a
// deep file through to the reader's recursion.)
TEST (XmlInputGuard, NothingAcceptedNestsDeeperInTheReader)
{
    // Mostly pieces that keep a document readable, with closing and opening tags hidden in
    // places the reader skips, each with the elements it leaves open; now and then a piece
    // that can break it.
    const std::vector<std::pair<std::string, int>> plain {
        { "<a>", 1 }, { "<a>", 1 }, { "<a>", 1 }, { "<a>", 1 }, { "<a>", 1 }, { "</a>", -1 }, { "</a>", -1 }, { "<a/>", 0 },
        { "<a b=\"</a>\">", 1 }, { "<a b='<a>'>", 1 }, { "<a b=\"/>\">", 1 },
        { "<!--</a>-->", 0 }, { "<!--<a>-->", 0 }, { "<![CDATA[</a>]]>", 0 }, { "<![CDATA[<a>]]>", 0 }, { "&amp;", 0 }, { "&#60;", 0 },
        { "x", 0 }, { " ", 0 }, { "<a b=\"&#60;/a>\"/>", 0 },
    };
    const std::vector<std::string> breaking {
        "<", "</", "&", ";", "\"", "'", ">", "/>", "<?", "?>", "-->", "]]>", "<!--", "<![CDATA[", "=", "<a b=\"", "<a b='",
    };

    juce::Random random (20240611);
    int accepted = 0, acceptedDeep = 0;

    for (int round = 0; round < 20000; ++round)
    {
        std::string text = "<r>";
        int open = 0; // as far as the plain pieces go
        const int length = 20 + random.nextInt (200);
        for (int i = 0; i < length; ++i)
        {
            if (random.nextInt (20) == 0)
            {
                text += breaking[(size_t) random.nextInt ((int) breaking.size())];
                continue;
            }

            const auto& [piece, opens] = plain[(size_t) random.nextInt ((int) plain.size())];
            if (open + opens < 0)
                continue;
            text += piece;
            open += opens;
        }
        // Mostly every element closed; now and then a count that does not match.
        const int closers = random.nextInt (10) == 0 ? random.nextInt (120) : open;
        text += repeated ("</a>", closers) + "</r>";

        if (check (text) != Verdict::accepted)
            continue;

        ++accepted;
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (parsed == nullptr)
            continue;

        const int depth = depthOf (*parsed);
        acceptedDeep += depth > 32 ? 1 : 0;
        ASSERT_LE (depth, XmlInputGuard::maxDepth) << text;
    }

    // The generator reaches the cases that matter.
    EXPECT_GT (accepted, 1000);
    EXPECT_GT (acceptedDeep, 100);
}

namespace
{
// `count` attributes named by `nameOf`, each with an empty value.
std::string attributes (int count, const std::function<std::string (int)>& nameOf)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " " + nameOf (i) + "=\"\"";
    return out;
}

// Elements "e" below a root "r" holding `count` distinct attribute names, at most `perElement`
// on each: 2 tag names and `count` attribute names in all.
std::string distinctAttributeNames (int count, int perElement)
{
    std::string out = "<r>";
    for (int first = 0; first < count; first += perElement)
        out += "<e" + attributes (std::min (perElement, count - first), [first] (int i) { return "n" + std::to_string (first + i); }) + "/>";
    return out + "</r>";
}

}

// JUCE's reader takes any close tag for the one it expects and stops reading at the end of the
// root element: a map "<MIDICCMap></PARAM>" followed by its bindings read as an empty map, and
// the next save wrote that. Only well-formed documents pass; what is well-formed still reads
// as the reader reads it.
TEST (XmlInputGuard, OnlyWellFormedDocumentsAreAccepted)
{
    const std::string bindings = "<Binding cc=\"1\" paramID=\"ps1\" min=\"0.0\" max=\"1.0\"/>"
                                 "<Binding cc=\"2\" paramID=\"pe1\" min=\"0.2\" max=\"0.6\"/>"
                                 "<Binding cc=\"3\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>"
                                 "<Binding cc=\"4\" paramID=\"os\" min=\"1.0\" max=\"0.0\"/>";
    const std::vector<Case> malformed {
        { "a close tag of another name ends the root, bindings follow", "<MIDICCMap></PARAM>" + bindings, Verdict::malformed },
        { "the same with the root's close tag at the end", "<MIDICCMap></PARAM>" + bindings + "</MIDICCMap>", Verdict::malformed },
        { "a close tag of another name inside", "<r><a></b></r>", Verdict::malformed },
        { "close tags swapped", "<r><a></r></a>", Verdict::malformed },
        { "a close tag longer than the name", "<r><a></ab></r>", Verdict::malformed },
        { "a close tag shorter than the name", "<r><ab></a></r>", Verdict::malformed },
        { "a close tag in another case", "<Brenvale></brenvale>", Verdict::malformed },
        { "a close tag with an attribute", "<r></r a=\"1\">", Verdict::malformed },
        { "white space before the close tag's name", "<r></ r>", Verdict::malformed },
        { "a close tag without its '>'", "<r></r", Verdict::malformed },
        { "text after the root", "<r/>text", Verdict::malformed },
        { "text after a closed root", "<r></r>\n text", Verdict::malformed },
        { "a second element after the root", "<Brenvale/><PARAM id=\"ps1\" value=\"1\"/>", Verdict::malformed },
        { "a second element after a comment", "<r></r><!-- --><s/>", Verdict::malformed },
        { "a close tag after the root", "<r></r></r>", Verdict::malformed },
        { "a reference after the root", "<r/>&amp;", Verdict::malformed },
        { "CDATA after the root", "<r/><![CDATA[x]]>", Verdict::malformed },
        { "a document type after the root", "<r/><!DOCTYPE r>", Verdict::malformed },
        { "a comment after the root never closed", "<r/><!-- x", Verdict::malformed },
        { "a processing instruction after the root never closed", "<r/><?p x", Verdict::malformed },
    };
    expectVerdicts (malformed);

    const std::vector<Case> wellFormed {
        { "white space after the root", "<r/> \t\r\n", Verdict::accepted },
        { "comments and processing instructions after the root", "<r></r><!-- a --> <?p x?>\r\n<!----><?q?>", Verdict::accepted },
        { "a comment after the root holding tags", "<r/><!-- <r/> </r> -->", Verdict::accepted },
        { "close tags with white space before '>'", "<r><a x=\"1\"></a \r\n></r\t>", Verdict::accepted },
        { "nested elements of one name", "<a><a><a/></a><a></a></a>", Verdict::accepted },
        { "names with the characters names may hold", "<a-b.c_d:e><x1/></a-b.c_d:e>", Verdict::accepted },
        { "close tags inside CDATA, comments and values", "<r a=\"</s>\"><![CDATA[</s>]]><!--</s>--></r>", Verdict::accepted },
        { "references and text between elements", "<r>&lt;&#65;&#x42;<a>t</a> &amp; <b/></r>", Verdict::accepted },
        { "the map the plug-in writes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDICCMap>\r\n  " + bindings + "\r\n</MIDICCMap>\r\n", Verdict::accepted },
    };
    expectVerdicts (wellFormed);

    for (const auto& c : wellFormed)
        expectParsedAsJuceParses (c.text, c.label);
}

// The reader pools every tag and attribute name in one sorted array that takes each new name by
// moving every name after it: hundreds of thousands of distinct names cost seconds. Names used
// again cost nothing, so any number of elements of the names a document of ours uses passes.
TEST (XmlInputGuard, AttributesOfAnElementAndDistinctNamesOfADocumentAreCapped)
{
    const int perElement = XmlInputGuard::maxAttributesPerElement, distinct = XmlInputGuard::maxDistinctNames;
    auto numbered = [] (int i) { return "a" + std::to_string (i); };
    auto same = [] (int) { return std::string ("a"); };

    // Falling order: each new name goes to the front of the pool, the reader's worst case.
    std::string falling = "<Brenvale><PROGRAM NAME=\"Heavy\"";
    for (int i = 5000; i > 0; --i)
        falling += " z" + std::to_string (100000 + i) + "=\"\"";
    falling += "/></Brenvale>";

    std::string manyElements = "<Brenvale><PROGRAM NAME=\"n\" TYPE=\"t\" AUTHOR=\"a\"/>";
    for (int i = 0; i < 20000; ++i)
        manyElements += "<PARAM id=\"p" + std::to_string (i % 70) + "\" value=\"0.5\"/>";
    manyElements += "<NOTES TEXT=\"\"/></Brenvale>";

    std::string distinctTags = "<r>";
    for (int i = 0; i < distinct; ++i)
        distinctTags += "<t" + std::to_string (i) + "/>";
    distinctTags += "</r>";

    const auto atTheCap = distinctAttributeNames (distinct - 2, perElement);

    expectVerdicts ({
        { "attributes up to the cap", "<r" + attributes (perElement, numbered) + "/>", Verdict::accepted },
        { "one attribute more", "<r" + attributes (perElement + 1, numbered) + "/>", Verdict::tooManyNames },
        // A name given twice is refused at its second use, long before the cap.
        { "one attribute more, all of one name", "<r" + attributes (perElement + 1, same) + "/>", Verdict::malformed },
        { "one attribute more on an inner element", "<r><a/><b" + attributes (perElement + 1, numbered) + "></b></r>", Verdict::tooManyNames },
        { "distinct names up to the cap", atTheCap, Verdict::accepted },
        { "one distinct name more", distinctAttributeNames (distinct - 1, perElement), Verdict::tooManyNames },
        { "tag names count as names", distinctTags, Verdict::tooManyNames },
        { "a PROGRAM of 5,000 names in falling order", falling, Verdict::tooManyNames },
        { "20,000 elements of the names a preset uses", manyElements, Verdict::accepted },
        { "a name both tag and attribute counts once", atTheCap.substr (0, atTheCap.size() - 4) + "<n0 r=\"\" e=\"\"/></r>", Verdict::accepted },
    });

    expectParsedAsJuceParses (atTheCap, "distinct names up to the cap");
    expectParsedAsJuceParses (manyElements, "20,000 elements");
    EXPECT_EQ (XmlInputGuard::parse (falling.data(), falling.size(), noCap), nullptr);
}

// Everything the plug-in reads of its own comes well within the caps: the factory library, the
// documents its writers produce (the tests of each reader show them read).
TEST (XmlInputGuard, FactoryPresetsPass)
{
    const auto presets = juce::File (BRENVALE_RESOURCES).getChildFile ("Presets").findChildFiles (juce::File::findFiles, true, "*.xml");
    ASSERT_FALSE (presets.isEmpty());
    for (const auto& file : presets)
        EXPECT_STREQ (name (XmlInputGuard::checkFile (file, XmlInputGuard::presetLimit)), "accepted") << file.getFileName();
}

// What the scan lists of a preset comes from the outline and expandReferences; it must be what
// JUCE's reader makes of the same value, the awkward forms included, and a value made of
// hundreds of thousands of references must cost no more than its length (the benchmark
// instanceWithHostilePresets shows it).
TEST (XmlInputGuard, ReferencesExpandAsTheReaderExpandsThem)
{
    const std::vector<std::string> values {
        "",
        "plain",
        "&amp;&lt;&gt;&quot;&apos;",
        "&amp;amp; &amp;#65; &#38;lt;",
        "&#65;&#x42;&#X43;&#x0044;&#0000069;",
        "&#9;&#10;&#13;&#x20;",
        "&#127;&#128;&#x7FF;&#x800;&#xFFFF;&#x10000;&#128512;&#x10FFFF;&#1114111;",
        "&#xD7FF;&#xE000;&#xFFFD;",
        "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 mixed with &#233;&#x20AC;&#x1F600;",
        "line\r\nnext\ttab\rcarriage",
        "quote ' inside",
        "<?not a pi?> and ]]> and -->",
        repeated ("&#65;", 50000),
        repeated ("&amp;", 20000) + "tail",
        repeated ("x&#x263A;", 10000),
    };

    for (const auto& value : values)
    {
        for (const char quote : { '"', '\'' })
        {
            if (value.find (quote) != std::string::npos)
                continue;

            const std::string text = std::string ("<r a=") + quote + value + quote + "/>";
            const auto label = value.substr (0, 60) + (quote == '"' ? " (double quotes)" : " (single quotes)");
            ASSERT_STREQ (name (check (text)), "accepted") << label;
            const auto plain = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
            ASSERT_NE (plain, nullptr) << label;
            EXPECT_EQ (XmlInputGuard::expandReferences (value), plain->getStringAttribute ("a")) << label;
        }
    }
}
