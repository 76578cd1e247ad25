/*
 * Wraps JUCE's decibel conversion and its high-shelf coefficient design.
 */
#include "engine/MidEqDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

float MidEqDesign::gainFactor (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}

std::array<float, 6> MidEqDesign::highShelf (double sampleRate, float cutoffHz, float q, float gain) noexcept
{
    // At 48 kHz the cut-off stops at 21600 Hz, below the 24000 Hz Nyquist.
    const float hz = juce::jmin (cutoffHz, (float) sampleRate * 0.45f);
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, hz, juce::jmax (q, 0.4f), gain);
}
