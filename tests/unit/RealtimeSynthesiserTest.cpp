/*
 * Runs RealtimeSynthesiser and juce::Synthesiser side by side on identical random MIDI. After
 * every block it requires each voice index to play the same note in both, so voice allocation and
 * stealing must match JUCE's. TailVoice keeps a released voice busy for a short tail, so stealing
 * must choose among held, pedal-sustained and releasing voices.
 */
#include "engine/RealtimeSynthesiser.h"
#include "tests/support/ChainTestKit.h"

#include <gtest/gtest.h>

namespace
{
    // Rings on for a while after its note-off, so that released voices exist.
    class TailVoice : public juce::SynthesiserVoice
    {
    public:
        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        // tail -1 marks a held note with no countdown running.
        void startNote (int, float, juce::SynthesiserSound*, int) override { tail = -1; }
        void stopNote (float, bool allowTailOff) override
        {
            // A stop that allows a tail-off rings for 96 more samples; a forced stop frees the
            // voice at once.
            if (allowTailOff)
                tail = 96;
            else
                clearCurrentNote();
        }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>&, int, int count) override
        {
            // The countdown runs only after a tail-off stop. With 64-sample blocks, 96 samples run
            // out during the second block after release.
            if (tail > 0 && (tail -= count) <= 0)
                clearCurrentNote();
        }

    private:
        int tail = -1;
    };

    // Both synthesisers are filled identically so that their voice indices correspond.
    void fill (juce::Synthesiser& synth, int voices)
    {
        synth.setCurrentPlaybackSampleRate (48000.0);
        synth.addSound (new ChainTestSound());
        for (int i = 0; i < voices; ++i)
            synth.addVoice (new TailVoice());
    }
}

TEST (RealtimeSynthesiser, StealsTheSameVoicesAsJuce)
{
    for (const int numVoices : { 1, 2, 4, 7 })
    {
        juce::Synthesiser reference;
        RealtimeSynthesiser ours;
        fill (reference, numVoices);
        fill (ours, numVoices);

        // The seed depends on the voice count, so each size replays the same MIDI on every run.
        juce::Random random (numVoices * 7919);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        for (int block = 0; block < 3000; ++block)
        {
            midi.clear();
            // Each block gets 0 to 4 events: note-ons with probability 3/6, note-offs 2/6, and
            // sustain-pedal on or off (controller 64) 1/6.
            for (int e = random.nextInt (5); --e >= 0;)
            {
                const int pos = random.nextInt (64);
                const int note = 40 + random.nextInt (24);
                switch (random.nextInt (6))
                {
                    case 0: case 1: case 2: midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), pos); break;
                    case 3: case 4: midi.addEvent (juce::MidiMessage::noteOff (1, note), pos); break;
                    default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), pos); break;
                }
            }

            // The same buffer serves both synthesisers; only which note each voice holds is
            // compared, not the audio.
            reference.renderNextBlock (buffer, midi, 0, 64);
            ours.renderNextBlock (buffer, midi, 0, 64);

            for (int v = 0; v < numVoices; ++v)
                ASSERT_EQ (ours.getVoice (v)->getCurrentlyPlayingNote(), reference.getVoice (v)->getCurrentlyPlayingNote())
                    << numVoices << " voices, block " << block << ", voice " << v;
        }
    }
}
