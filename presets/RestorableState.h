#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quillmoor
{
// The parameter state that a document from outside (a host's state block, a preset file) gives
// when it is restored or loaded: the "PARAM" of every parameter with its "id" and a number as
// its "value", the first "PROGRAM" with "NAME", "TYPE" and "AUTHOR", the first "NOTES" with
// "TEXT". Nothing else is kept. So whatever the state is saved as later is what restores it:
// JUCE's parameter state keeps a value as the text it was read as for as long as the parameter
// does not move, and the writer escapes that text and every label again, each character of it
// into up to ten bytes ("&#1114111;").
class RestorableState
{
public:
    // Texts are cut to these many characters, far beyond what the save panel lets anyone type
    // (40 for a name, 24 for a type or an author, 200 for notes), so that a state written from
    // them always stays within the state block's cap (checked where they are defined).
    static constexpr int maxLabelLength = 1024;  // "NAME", "TYPE", "AUTHOR"
    static constexpr int maxNotesLength = 65536; // "TEXT" of the notes

    // Parameters follow the document's order of its "PARAM" children (the last one counts when
    // an id comes twice, as JUCE reads them); a parameter without one is appended with its
    // default. A value that is not a number a float can hold takes the parameter's default.
    // Each value is kept as the parameter holds it (within its range, on its grid), which is
    // also what the state is saved as later and what a fresh instance restores exactly.
    static juce::ValueTree fromDocument (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);

    // The plain value that a "value" text stands for: a decimal number, with white space around
    // it, that a float can hold, in the C form or as builds under a decimal-comma or grouping
    // locale wrote it ("0,3", "20.000,0"; see DecimalNumber). Anything else ("nan", "inf",
    // "1e308", "0.6<junk>") is none.
    static std::optional<float> readValue (const juce::String& text);

    // The number a value is stored as: the double with the fewest digits that is still exactly
    // `value` as a float, so that 0.3 read from a file is written as 0.3 again.
    static double storedNumber (float value);
};
} // namespace quillmoor
