#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// Loads a VST3 bundle the way a DAW does and drives it: prepare, MIDI in, audio out,
// parameters by id, state save and restore.
class PluginHost
{
public:
    struct Note
    {
        double start = 0.0;   // seconds
        double length = 0.5;  // seconds
        int note = 60;
        float velocity = 0.8f;
        int channel = 1;
    };

    PluginHost();
    ~PluginHost();

    // Scans the bundle and instantiates its first plug-in. False with a message on failure.
    bool load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    juce::AudioPluginInstance* instance() const noexcept { return plugin.get(); }
    const juce::PluginDescription& description() const noexcept { return desc; }
    double sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

    // Index in the instance's parameter list of our parameter id, or -1.
    int findParameter (const juce::String& id) const;
    // Sets a parameter by id from its plain value (table range and skew). False if unknown.
    bool setParameter (const juce::String& id, float plainValue);
    // Every parameter of ours back to its table default, whatever preset the instance started with.
    void setParametersToDefaults();
    bool setParameterNormalised (const juce::String& id, float normalised);
    float getParameterNormalised (const juce::String& id) const;
    juce::String getParameterText (const juce::String& id) const;

    // Renders the given seconds of audio. MIDI events are timestamped in samples from
    // the start of this render; blocks of blockSize (or the given size) are processed.
    juce::AudioBuffer<float> render (const juce::MidiBuffer& midi, double seconds, int blockSizeOverride = 0);

    // MIDI for notes, at the current sample rate.
    juce::MidiBuffer notesToMidi (const std::vector<Note>& notes) const;
    // A type-0/1 MIDI file flattened to one buffer of sample-stamped events; its length in seconds.
    juce::MidiBuffer readMidiFile (const juce::File& file, double& lengthSeconds, juce::String& error) const;

    // The short phrase the demo renders.
    static std::vector<Note> demoPhrase();

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    // The bytes the plug-in itself writes (its IComponent state, inside the host's own wrapping
    // of getState), and a restore of any bytes through IComponent::setState, as a host restores
    // a song it saved.
    juce::MemoryBlock getComponentState();
    void setComponentState (const juce::MemoryBlock& componentState);

    // Re-prepares at a new rate / block size (as a host does when its settings change).
    void prepare (double sampleRate, int blockSize);
    void release();

    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

private:
    // A plain value of a table row as the normalised value the host sees (range and skew).
    static float toNormalised (int row, double plainValue);

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double rate = 48000.0;
    int block = 512;
};
