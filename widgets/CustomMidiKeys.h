#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

// The playable keyboard along the bottom of the editor: JUCE's keyboard on the
// processor's keyboard state, with the keys outside the notes 36..95 darkened, every
// black key tinted and a frame round the whole.
class CustomMidiKeys : public juce::MidiKeyboardComponent
{
public:
    static constexpr int lowestLitNote = 36;
    static constexpr int highestLitNote = 95;

    CustomMidiKeys (juce::MidiKeyboardState& keyboardState, juce::KeyboardComponentBase::Orientation keyOrientation);

    void paint (juce::Graphics&) override;

    // The panel's keyboard: notes 24 to 110 as 51 white keys across 636 units, no scroll
    // buttons, computer keys from octave 5, keyboard focus on a click.
    void setUpForPanel();

private:
    // 1 for the black keys, by pitch class.
    const std::array<int, 12> blackKeyFlags { { 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMidiKeys)
};
