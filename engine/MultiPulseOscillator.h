#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// Second voiced source: an oversampled train of short pulses grouped into periods of the
// note's pitch, with one pulse rate in the first half of each period and another in the
// second. It has its own glide and its own output low-pass. Owners write the fields
// below directly; getNextSample never allocates.
class MultiPulseOscillator
{
public:
    // Sets the oversampling and the rate; replaces the anti-alias coefficients (allocates,
    // so never call it while the audio thread renders this instance).
    void prepare (int oversamplingFactor, double sampleRate);

    // One output sample for the frequency f in Hz; silence without state change below 1 Hz.
    float getNextSample (double f) noexcept;

    // The "LP" output low-pass: recomputes the coefficient only when the cut-off,
    // rounded to whole Hz, differs from the one last applied. The coefficient belongs to
    // the oversampled rate while the low-pass runs at the output rate.
    void setOutputCutoff (float hz) noexcept;

    // Note-on: the train starts a fresh period and glide.
    void restart() noexcept;

    bool previewMode = false;           // no anti-alias filter and no glide
    double oversampledRate = 48000.0;
    int32_t oversampling = 8;

    double periodCounter = 0.0;         // oversampled samples into the current period
    double pulseCounter = 0.0;          // oversampled samples into the current pulse
    double lowRate = 1.0;               // pulse rate of the first half-period, Hz
    double highRate = 1.0;              // pulse rate of the second half-period, Hz

    float rampAmplitude = 0.0f;
    double depth = 1.0;
    double thresholdRatio = 0.5;
    double octaveFactor = 2.0;          // the owner writes 0.5, or 0.25 with "8va Down"
    bool restartPulses = false;         // a new period restarts the pulse counter

    double glideStart = 0.0;            // semitones
    double glideEnd = 0.0;              // semitones
    double glideIncrement = 0.0;        // glide position per output sample
    double endFactor = 1.0;             // semitoneRatio ^ glideEnd
    double glidePosition = 0.0;         // 0..1, above 1 when finished
    bool glideOn = false;

    float lastStepValue = 1.0f;
    float outputState = 0.0f;
    float outputCoefficient = 0.15f;
    int32_t lastCutoff = 4000;

    // The anti-alias coefficients live here; the biquad itself runs inline on
    // antiAliasState (JUCE's per-sample call re-checks the filter order every time).
    juce::dsp::IIR::Filter<float> antiAliasFilter;
    std::array<float, 5> antiAliasCoefficients {};   // b0, b1, b2, a1, a2 (normalised)
    std::array<float, 2> antiAliasState {};
};
