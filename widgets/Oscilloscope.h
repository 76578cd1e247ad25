#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PlainSynthAudioProcessor;

namespace quillmoor
{
    // The voices' raw output, triggered on a rising zero crossing and normalised to its
    // peak. The timer copies the processor's scope buffer under the processor's scope
    // lock (the audio thread only ever tries that lock). A click toggles freeze: frozen,
    // the trace redraws only when the processor has just filled its buffer.
    class Oscilloscope : public juce::Component,
                         public juce::Timer
    {
    public:
        Oscilloscope() = default;
        ~Oscilloscope() override;

        // The processor whose scope buffer is shown (not owned); nullptr shows nothing.
        void setProcessor (PlainSynthAudioProcessor* p) noexcept { processor = p; }

        // One tick while showing: copies the scope, searches the trigger and repaints when
        // due and the samples or the trigger changed. Returns whether it asked for a repaint.
        bool pollScope();

        // The trace for a size, in pixels (empty when nothing is drawn).
        const juce::Path& buildTrace (int w, int h);

        int getTriggerIndex() const noexcept { return triggerIndex; }
        int getDisplaySampleCount() const noexcept { return displaySampleCount; }
        bool isFrozen() const noexcept { return frozen; }

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void timerCallback() override;

    private:
        static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept;

        int triggerIndex = 0;
        int shownTrigger = -1;
        int displaySampleCount = 0;
        PlainSynthAudioProcessor* processor = nullptr;
        juce::AudioBuffer<float> displayBuffer;
        juce::AudioBuffer<float> shownBuffer; // what the last repaint asked for drew
        bool scopeWasFull = false;
        bool frozen = false;
        juce::Path trace;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oscilloscope)
    };
}
