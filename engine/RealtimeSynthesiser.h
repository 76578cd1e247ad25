#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// juce::Synthesiser whose voice stealing allocates nothing. JUCE 7's own
// findVoiceToSteal empties its candidate list with Array::clear, which frees the
// storage, so every stolen voice cost a heap allocation on the audio thread.
// The choice of voice is the same as JUCE's.
//
// Two more corrections of JUCE's behaviour:
// - "reset all controllers" (controller 121) re-centres the wheel value that the next
//   note of every channel starts with; JUCE keeps the last wheel position.
// - "all notes off" ends notes that a pedal holds; JUCE's stopNote for them is
//   ignored by the voices and nothing would ever end them.
// - Lifting the sostenuto pedal clears the voices' sostenuto flags before it stops
//   them (JUCE stops them with the flag still set, which the voices ignore), and
//   leaves notes whose keys are still down or that the sustain pedal holds.
class RealtimeSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealCandidates = 64;
    static constexpr int centredPitchWheel = 8192;

    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;
    void handleSostenutoPedal (int midiChannel, bool isDown) override;

    // The wheel value the next note on a channel (1..16) starts with.
    int lastPitchWheel (int midiChannel) const noexcept;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    mutable std::array<juce::SynthesiserVoice*, maxStealCandidates> candidates {};
};
