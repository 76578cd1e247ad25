#include "presets/PresetHeader.h"
#include "guard/XmlInputGuard.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace quillmoor
{
namespace
{
constexpr std::string_view paramTag ("PARAM");

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) a[i]) != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) b[i]))
            return false;
    return true;
}

bool namesParameter (const juce::String& id, const juce::AudioProcessorValueTreeState& state)
{
    return id.isNotEmpty() && state.getParameter (id) != nullptr;
}

// Follows the outline the guard reports: the root's name, every PARAM's first "id", and the
// first attributes of the first PROGRAM and NOTES children (tags ignoring case, attribute
// names exact, the first of two equal attributes, as the reader's lookups do).
class HeaderReader : public XmlInputGuard::OutlineVisitor
{
public:
    explicit HeaderReader (const juce::AudioProcessorValueTreeState& s)
        : state (s), rootType (s.state.getType().toString().toStdString())
    {
        info.name = "[init]";
    }

    void startElement (int depth, std::string_view tag) override
    {
        if (depth == 0)
        {
            ourRoot = tag == rootType;
            return;
        }

        endChild();
        child = Child::other;
        seen = {};

        if (tag == paramTag)
            child = Child::param;
        else if (! programFound && equalsIgnoringAsciiCase (tag, "PROGRAM"))
            child = Child::program, programFound = true;
        else if (! notesFound && equalsIgnoringAsciiCase (tag, "NOTES"))
            child = Child::notes, notesFound = true;
    }

    void attribute (int depth, std::string_view name, std::string_view value) override
    {
        if (depth != 1)
            return;

        switch (child)
        {
            case Child::param:
                // Only a document under another root is judged by its PARAMs, and only until
                // one names no parameter of ours: a library of thousands of presets is scanned
                // by every instance a host builds.
                if (name == "id" && once (0) && ! ourRoot && allParamsOurs)
                    paramNamesOurs = namesParameter (XmlInputGuard::expandReferences (value), state);
                break;
            case Child::program:
                if (name == "NAME" && once (0))
                    info.name = XmlInputGuard::expandReferences (value);
                else if (name == "TYPE" && once (1))
                    info.type = XmlInputGuard::expandReferences (value);
                else if (name == "AUTHOR" && once (2))
                    info.author = XmlInputGuard::expandReferences (value);
                break;
            case Child::notes:
                if (name == "TEXT" && once (0))
                    info.notes = XmlInputGuard::expandReferences (value);
                break;
            case Child::other:
                break;
        }
    }

    // Once the whole document was told.
    bool isPreset()
    {
        endChild();
        return ourRoot || (params > 1 && allParamsOurs);
    }

    const juce::AudioProcessorValueTreeState& state;
    PresetInfo info;
    bool ourRoot = false;

private:
    enum class Child { other, param, program, notes };
    const std::string rootType;
    Child child = Child::other;
    bool programFound = false, notesFound = false;
    std::array<bool, 3> seen {};
    int params = 0;
    bool allParamsOurs = true, paramNamesOurs = false;

    void endChild() noexcept
    {
        if (child != Child::param)
            return;
        ++params;
        allParamsOurs = allParamsOurs && paramNamesOurs;
        paramNamesOurs = false;
        child = Child::other;
    }

    // True the first time attribute `slot` of the current child is met.
    bool once (size_t slot) noexcept { return ! std::exchange (seen[slot], true); }
};
}

std::optional<PresetHeader::Found> PresetHeader::read (const juce::File& file, const juce::AudioProcessorValueTreeState& state)
{
    HeaderReader reader (state);
    if (XmlInputGuard::checkFile (file, XmlInputGuard::presetLimit, reader) != XmlInputGuard::Verdict::accepted || ! reader.isPreset())
        return std::nullopt;
    return Found { reader.info, reader.ourRoot };
}

bool PresetHeader::isPreset (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state)
{
    if (document.getTagName() == state.state.getType().toString())
        return true;

    int params = 0;
    for (auto* child : document.getChildIterator())
    {
        if (child->getTagName() != juce::String (paramTag.data(), paramTag.size()))
            continue;
        if (! namesParameter (child->getStringAttribute ("id"), state))
            return false;
        ++params;
    }

    return params > 1;
}
}
