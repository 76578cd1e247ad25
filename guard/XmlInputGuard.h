#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace quillmoor
{
// The one way in for XML that comes from outside the plug-in: host state blocks, preset files,
// the controller map and the settings file. JUCE's reader trusts its input: it recurses once per
// nested element, steps past the end of text that is not valid UTF-8 and expands entities that a
// document type declaration defines (into elements, or from other files). So the bytes are
// checked before the reader sees them: a size cap, strict UTF-8, and plain, well-formed XML
// (elements whose close tags match their open tags, quoted attributes, none twice on one element,
// only space, tab, CR and LF as white space in markup, comments, CDATA, the
// predefined and numeric character references, a declaration or other processing instructions
// before the root, nothing but comments, processing instructions and white space after it)
// scanned the way the reader will read it, with a nesting limit and caps on attribute names.
// Anything else counts as unreadable. (The reader takes any close tag for the one it expects
// and stops at the end of the root: "<MIDICCMap></PARAM>" followed by bindings read as an
// empty map.)
class XmlInputGuard
{
public:
    // Generous caps: a state or a controller map is a few kilobytes, a preset a little more.
    // A state written from the longest texts a restore or a preset load keeps still fits the
    // state cap (presets/RestorableState.cpp checks it), however large the preset was.
    static constexpr size_t stateLimit = 1024 * 1024;
    static constexpr size_t presetLimit = 4 * 1024 * 1024;
    static constexpr size_t controllerMapLimit = 1024 * 1024;
    static constexpr size_t settingsLimit = 1024 * 1024;

    // Elements open at once; every document of ours nests two or three deep.
    static constexpr int maxDepth = 64;

    // The reader keeps every tag and attribute name in JUCE's one global pool of names, a
    // sorted array that takes each new name by moving every name after it: a document of a
    // few hundred thousand distinct names took seconds to read (11 s for 340,000 attribute
    // names on one element, in falling order). Ours have far fewer: a preset or a state 4 tag
    // and 6 attribute names, at most 3 attributes to an element (PROGRAM); the map 2 and 4 (a
    // Binding has 4); the settings file 2 and 2; the factory presets are written as presets
    // are. Another program's XML in a preset folder may have more, but is no preset of ours.
    // So the caps leave room a hundred times over, and a preset at both (names in falling
    // order) is read in about half a millisecond (bench: readAttributeHeavyPreset).
    static constexpr int maxAttributesPerElement = 256;
    static constexpr int maxDistinctNames = 1024; // tag and attribute names together

    enum class Verdict
    {
        accepted,
        tooLarge,
        badEncoding, // not UTF-8 (or UTF-16 with a byte-order mark, for files)
        tooDeep,
        tooManyNames, // an element with more attributes, or a document with more distinct
                      // names, than the caps above allow
        malformed,   // not plain, well-formed XML, or no document element
        unreadable   // a file that is missing, not a regular file or cannot be opened
    };

    // Checks UTF-8 text; the text ends at its first zero byte or after numBytes.
    static Verdict check (const char* text, size_t numBytes, size_t maxBytes) noexcept;

    // The document element of text that passes the check; null when it fails or does not parse.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes, size_t maxBytes);

    // The same for a file in UTF-8 (with or without a byte-order mark) or UTF-16 with a
    // byte-order mark; a file larger than maxBytes, or one that is not a regular file (a pipe,
    // a device, a socket), is not read at all.
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file, size_t maxBytes);
    static Verdict checkFile (const juce::File& file, size_t maxBytes);

    // What the reader will make of the document element and of the elements directly inside
    // it, told while the text is checked, so that a caller can learn what a document holds
    // without building it. What was told counts only when the check accepts the text.
    class OutlineVisitor
    {
    public:
        virtual ~OutlineVisitor() = default;
        // depth 0: the document element; depth 1: an element directly inside it. The views
        // point into the text and last for the call only; a value is given as written
        // (`expandReferences` turns it into what the reader makes of it).
        virtual void startElement (int depth, std::string_view tag) = 0;
        virtual void attribute (int depth, std::string_view name, std::string_view value) = 0;
    };

    static Verdict checkFile (const juce::File& file, size_t maxBytes, OutlineVisitor& visitor);

    // An attribute value of checked text as the reader reads it, in time linear in its length.
    static juce::String expandReferences (std::string_view value);

    // A file's text as UTF-8 (a byte-order mark dropped, UTF-16 converted), not yet checked:
    // `unreadable` or `tooLarge` as RegularFile reads, `badEncoding` for broken UTF-16.
    static Verdict readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& utf8);
    // The same for bytes already read (a file's whole contents): `bytes` becomes the UTF-8 text.
    static Verdict decode (juce::MemoryBlock& bytes);
};
} // namespace quillmoor
