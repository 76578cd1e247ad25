#pragma once

#include "widgets/NoiseTypeSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Keeps a NoiseTypeSelector in step with a stepped 0..2 parameter: a choice on the
// selector becomes one change gesture, and a parameter change (from any thread, the
// audio thread included when a learned controller moves it) reaches the selector on a
// later message-loop turn. Destroy it before the selector and the parameter state.
class NoiseTypeAttachment : private juce::AudioProcessorValueTreeState::Listener,
                            private juce::AsyncUpdater
{
public:
    NoiseTypeAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, NoiseTypeSelector& selector);
    ~NoiseTypeAttachment() override;

    // The selector's onChange: sends a row to the parameter inside a change gesture,
    // unless the parameter already holds it.
    void sendIndexToParameter (int row);
    // Message thread: moves the selector to the row of a plain parameter value.
    void updateSelector (float value);

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    juce::String parameterID;
    NoiseTypeSelector& selector;
    // The newest plain value announced; the posted update reads it. Posting through
    // the AsyncUpdater allocates nothing on the caller's thread, coalesces bursts, and
    // the updater's destructor cancels an update still pending when the editor closes.
    std::atomic<float> announcedValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseTypeAttachment)
};
