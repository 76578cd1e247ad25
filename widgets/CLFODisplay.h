#pragma once

#include "engine/ChaosLfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace quillmoor
{
    // An example of the chaos modulation for the current "Type" and "Mu": a private
    // ChaosLfo run across the width at 11 cycles per width. Polls the two parameters on
    // its timer and draws a fresh example when either has moved by 0.01 or more.
    class CLFODisplay : public juce::Component,
                        public juce::Timer
    {
    public:
        CLFODisplay() = default;
        ~CLFODisplay() override;

        // The state whose "chaostype" and "chaosmu" are polled (not owned); nullptr stops polling.
        void setParameterState (juce::AudioProcessorValueTreeState* state);

        // One tick: reads both parameters and repaints when either moved by 0.01 or more.
        // Returns whether it asked for a repaint.
        bool pollParameters();

        // Runs the modulator across the current width: one value per pixel column.
        const std::vector<float>& computeCurve();

        float getMix() const noexcept { return mix; }
        float getMu() const noexcept { return mu; }

        void paint (juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;

    private:
        juce::AudioProcessorValueTreeState* parameterState = nullptr;
        std::atomic<float>* typeValue = nullptr;
        std::atomic<float>* muValue = nullptr;
        ChaosLfo chaosModulator;
        float mu = 0.8791f;
        float mix = 0.0f;
        float lastMix = -1.0f, lastMu = -1.0f;
        bool drawCurve = true;

        std::vector<float> curve;
        juce::Path path;
        bool pathStale = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CLFODisplay)
    };
}
