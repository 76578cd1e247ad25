#pragma once

#include "engine/GlottisOscillator.h"
#include "engine/MultiPulseOscillator.h"
#include "widgets/ParameterAttachmentList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quillmoor
{
    // Preview of the voiced source: renders a short burst of the glottal model (with the
    // pulse train blended in) at a rate tied to the width and draws one period-train of it
    // as a filled curve. Private oscillators, message thread only; the burst is rendered
    // at the first paint after a setting or the size changed.
    class WaveView_Brenvale : public juce::Component
    {
    public:
        WaveView_Brenvale();
        ~WaveView_Brenvale() override;

        // Binds "Tight", "BlendOsc" and "8va Down" by table row; each delivers its value at once.
        void attachToParameters (juce::AudioProcessorValueTreeState& state, int tightRow, int blendRow, int octaveDownRow);

        void setTightness (float tight);       // tenseness drawn: 0.98 * tight
        void setBlend (float blendValue);
        void setOctaveDown (float value);

        float getTightness() const noexcept { return tightness.load(); }

        // A fixed seed for the glottal jitter makes every burst alike; 0 (the default)
        // reseeds from the clock at each burst, so each one shows a new example.
        void setJitterSeed (uint32_t seed) noexcept { jitterSeed = seed; }

        // Renders a fresh burst for the current size and settings and returns the value
        // each pixel column draws (peak-normalised, mean removed); shorter than the width
        // where a NaN cut it, empty below a width of 2.
        const std::vector<float>& renderCurve();

        void lookAndFeelChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        static constexpr int oversampling = 8;

    private:
        void settingChanged();
        void rebuildPath (int w, int h);

        juce::CriticalSection lock;
        int sampleCount = 2048;
        juce::AudioBuffer<float> renderBuffer { 1, 2048 };
        std::atomic<float> tightness { 0.0f }, octaveDown { 0.0f }, blend { 0.0f };
        bool restartPulses = true;
        uint32_t jitterSeed = 0;
        GlottisOscillator glottis;
        MultiPulseOscillator pulses;

        std::vector<float> curve;
        juce::Path path;
        bool pathStale = true;

        ParameterAttachmentList attachments;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView_Brenvale)
    };
}
