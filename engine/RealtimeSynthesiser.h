#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// juce::Synthesiser whose voice stealing allocates nothing. JUCE 7's own
// findVoiceToSteal empties its candidate list with Array::clear, which frees the
// storage, so every stolen voice cost a heap allocation on the audio thread.
// The choice of voice is the same as JUCE's.
class RealtimeSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxStealCandidates = 64;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    mutable std::array<juce::SynthesiserVoice*, maxStealCandidates> candidates {};
};
