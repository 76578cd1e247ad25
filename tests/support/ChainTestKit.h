#pragma once

#include "engine/PlainSynthAudioProcessor.h"

#include <cmath>
#include <vector>

// A stand-in sound source for testing the processor's chain before and apart from
// the real voices: while a note is held it adds signal + dc to channel 0 and
// breath to channel 1, and it stops at once on note-off.
struct ChainTestSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class ChainTestVoice : public juce::SynthesiserVoice
{
public:
    float dc = 0.0f, amplitude = 0.0f, hz = 1000.0f, breath = 0.25f;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override { phase = 0.0; }
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count) override
    {
        if (! isVoiceActive())
            return;

        const double step = 2.0 * juce::MathConstants<double>::pi * hz / getSampleRate();
        for (int i = start; i < start + count; ++i)
        {
            buffer.addSample (0, i, dc + amplitude * (float) std::sin (phase));
            buffer.addSample (1, i, breath);
            phase += step;
        }
    }

private:
    double phase = 0.0;
};

namespace chaintest
{
    // Replaces the processor's own voices and sound with stand-ins.
    inline std::vector<ChainTestVoice*> addVoices (PlainSynthAudioProcessor& p, int count)
    {
        std::vector<ChainTestVoice*> voices;
        p.synth.clearVoices();
        p.synth.clearSounds();
        p.synth.addSound (new ChainTestSound());
        for (int i = 0; i < count; ++i)
            voices.push_back (static_cast<ChainTestVoice*> (p.synth.addVoice (new ChainTestVoice())));
        return voices;
    }
}
