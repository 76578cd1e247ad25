#pragma once

#include "widgets/NoiseTypeSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Keeps a NoiseTypeSelector in step with a stepped 0..2 parameter: a choice on the
// selector becomes one change gesture, and a parameter change reaches the selector later
// on the message thread: on the next loop turn when it was made there (a preset load, the
// host's automation through the message thread), within one tick when it came from
// another thread (a learned controller on the audio thread, which must neither allocate
// nor post). Destroy it before the selector and the parameter state.
class NoiseTypeAttachment : private juce::AudioProcessorValueTreeState::Listener,
                            private juce::AsyncUpdater,
                            private juce::Timer
{
public:
    static constexpr int tickMs = 40;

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
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& state;
    juce::String parameterID;
    NoiseTypeSelector& selector;
    // The newest plain value announced; the update reads it, so bursts coalesce. A
    // pending update dies with the attachment (cancelled updater, stopped timer), so an
    // editor closed in between is never touched.
    std::atomic<float> announcedValue { 0.0f };
    std::atomic<bool> changedElsewhere { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseTypeAttachment)
};
