#pragma once

// Blocks through a processor as a host's audio thread runs them.
#include "engine/PlainSynthAudioProcessor.h"

#include <initializer_list>
#include <utility>

namespace processorblocks
{
// One 64-sample block carrying these (controller, value) messages on channel 1.
inline void sendControllers (PlainSynthAudioProcessor& processor, std::initializer_list<std::pair<int, int>> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (auto [controller, value] : messages)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), position++);
    juce::AudioBuffer<float> audio (2, 64);
    processor.processBlock (audio, midi);
}

// 512-sample blocks at 48 kHz; what is added to `midi` goes into the next block.
struct Player
{
    explicit Player (PlainSynthAudioProcessor& p) : processor (p) { processor.prepareToPlay (48000.0, 512); }

    // Renders one block and returns its peak.
    float blockPeak()
    {
        audio.clear();
        processor.processBlock (audio, midi);
        midi.clear();
        return audio.getMagnitude (0, 0, audio.getNumSamples());
    }

    // Starts a note and plays until it sounds.
    void holdNote (int note = 60)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
        for (int i = 0; i < 20; ++i)
            blockPeak();
    }

    PlainSynthAudioProcessor& processor;
    juce::AudioBuffer<float> audio { 2, 512 };
    juce::MidiBuffer midi;
};
}
