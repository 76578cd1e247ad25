#pragma once

#include "widgets/ParameterAttachmentList.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quillmoor
{
    // Magnitude response of the mid EQ's high shelf on a log axis from 40 Hz to 16 kHz
    // (+-18 dB), from the processor's own shelf design at 48 kHz. Recomputed when "dB",
    // "Hz" or "Q" change; paint scales the stored curve into its bounds.
    class CFilters_Ctrls : public juce::Component
    {
    public:
        CFilters_Ctrls();
        ~CFilters_Ctrls() override;

        // Binds "mideq", "midhz" and "midq"; each delivers its value at once.
        void attachToParameters (juce::AudioProcessorValueTreeState& state);

        void setGainDb (float decibels);
        void setFrequency (float hz);
        void setQ (float q);

        static constexpr int numPoints = 100;

        // Frequency of curve point i (40 Hz .. 16 kHz, logarithmic).
        static double pointFrequency (int i) noexcept;

        // The curve's heights in its 100-unit box (0 = +18 dB, 50 = 0 dB, 100 = -18 dB).
        std::array<float, numPoints> getCurveHeights() const;

        // The filter whose response is drawn.
        const juce::dsp::IIR::Filter<float>& getFilter() const noexcept { return filter; }

        // x of a grid line inside the frame of inner width W (left edge at 0), or -1 when
        // it would fall outside 2..W and is left out with its label.
        static float gridLinePosition (float hz, int innerWidth) noexcept;

        void paint (juce::Graphics& g) override;

    private:
        void updateResponse();
        void drawGridLine (juce::Graphics& g, juce::Path& frame, float hz, const juce::String& text, int innerWidth,
                           int innerHeight, juce::Colour colour) const;

        juce::CriticalSection lock;
        juce::Path storedPath;
        std::array<float, numPoints> heights {};
        juce::Font labelFont { 5.0f };
        float gain = 0.0f;
        float frequency = 2900.0f;
        float q = 0.1f;
        juce::dsp::IIR::Filter<float> filter;
        int sampleRate = 48000;

        ParameterAttachmentList attachments;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CFilters_Ctrls)
    };
}
