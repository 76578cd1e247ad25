#include "presets/RestorableState.h"
#include "guard/DecimalNumber.h"
#include "guard/XmlInputGuard.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace quillmoor
{
// The writer turns each character of a text into at most ten bytes ("&#1114111;"); the rest of a
// state (70 parameters of a few dozen bytes, the tags, the declaration) takes far below 64 KiB.
static_assert (XmlInputGuard::stateLimit
               >= 10 * (3 * (size_t) RestorableState::maxLabelLength + (size_t) RestorableState::maxNotesLength) + 64 * 1024,
               "a state written from the longest texts kept must be one the state cap accepts");

namespace
{
const juce::Identifier paramType ("PARAM"), programType ("PROGRAM"), notesType ("NOTES");
const juce::Identifier idProperty ("id"), valueProperty ("value");
const juce::Identifier nameProperty ("NAME"), typeProperty ("TYPE"), authorProperty ("AUTHOR"), textProperty ("TEXT");

float defaultValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// What a parameter holds once the parameter state gives it a value: the value clamped to its
// range, on its grid, through its normalised form and back twice (as the parameter keeps it and
// as the state reads it back). Taken again until it stays, so that a fresh instance given it holds
// exactly it. Kept as it came instead, a value stays in the tree for as long as the parameter does
// not move, and a parameter at an end does not move for a value beyond it: FLT_MAX was saved
// again for a switch that was on, and a fresh instance refused it.
float heldValue (const juce::RangedAudioParameter& parameter, float value)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto held = parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.convertTo0to1 (value))));
        if (held == value)
            break;
        value = held;
    }
    return value;
}

juce::ValueTree paramChild (const juce::RangedAudioParameter& parameter, float value)
{
    return juce::ValueTree (paramType, { { idProperty, parameter.paramID },
                                         { valueProperty, RestorableState::storedNumber (heldValue (parameter, value)) } });
}

// A copy of the element with only the named attributes, each cut to `maxLength` characters.
juce::ValueTree textChild (const juce::XmlElement& element, const juce::Identifier& type,
                           std::initializer_list<juce::Identifier> attributes, int maxLength)
{
    juce::ValueTree child (type);
    for (const auto& name : attributes)
        if (element.hasAttribute (name.toString()))
            child.setProperty (name, element.getStringAttribute (name.toString()).substring (0, maxLength), nullptr);
    return child;
}
} // namespace

std::optional<float> RestorableState::readValue (const juce::String& text)
{
    const auto number = DecimalNumber::read (text.toStdString());

    // Beyond the float maximum by less than half its last step still rounds to it: the shortest
    // text of that float, "3.4028235e38", is one such number.
    const auto limit = (double) std::numeric_limits<float>::max() + std::ldexp (1.0, 103);

    if (! number.has_value() || ! (std::abs (*number) < limit))
        return std::nullopt;

    return (float) *number;
}

double RestorableState::storedNumber (float value)
{
    char digits[64];
    const auto written = std::to_chars (digits, digits + sizeof (digits), value);
    double shortest = value;
    std::from_chars (digits, written.ptr, shortest);
    return (float) shortest == value ? shortest : (double) value;
}

juce::ValueTree RestorableState::fromDocument (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state)
{
    // Tags and attribute names are matched exactly, as the parameter state matches them.
    auto is = [] (const juce::XmlElement& element, const juce::Identifier& type) { return element.getTagName() == type.toString(); };

    std::map<juce::String, const juce::XmlElement*> lastParamOf;
    for (auto* child : document.getChildIterator())
        if (is (*child, paramType) && state.getParameter (child->getStringAttribute (idProperty)) != nullptr)
            lastParamOf[child->getStringAttribute (idProperty)] = child;

    juce::ValueTree result (state.state.getType());
    std::set<juce::String> present;
    bool programKept = false, notesKept = false;

    for (auto* child : document.getChildIterator())
    {
        if (is (*child, paramType))
        {
            const auto id = child->getStringAttribute (idProperty);
            const auto last = lastParamOf.find (id);
            if (last == lastParamOf.end() || last->second != child)
                continue;

            const auto* parameter = state.getParameter (id);
            const auto value = readValue (child->getStringAttribute (valueProperty));
            result.appendChild (paramChild (*parameter, value.value_or (defaultValueOf (*parameter))), nullptr);
            present.insert (id);
        }
        else if (is (*child, programType) && ! std::exchange (programKept, true))
        {
            result.appendChild (textChild (*child, programType, { nameProperty, typeProperty, authorProperty }, maxLabelLength), nullptr);
        }
        else if (is (*child, notesType) && ! std::exchange (notesKept, true))
        {
            result.appendChild (textChild (*child, notesType, { textProperty }, maxNotesLength), nullptr);
        }
    }

    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (present.count (ranged->paramID) == 0)
                result.appendChild (paramChild (*ranged, defaultValueOf (*ranged)), nullptr);

    return result;
}
} // namespace quillmoor
