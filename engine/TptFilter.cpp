/*
 * Sets up the filter's rate and cleared state and turns cut-off and resonance into g, R2 and h,
 * the coefficients the high-pass step reads.
 */
#include "engine/TptFilter.h"

#include <cmath>

TptFilter::TptFilter() noexcept
{
    update();
}

void TptFilter::prepare (double rate)
{
    s1.assign (1, 0.0f);
    s2.assign (1, 0.0f);
    sampleRate = (float) rate;
    piOverSampleRate = 3.14159265f / sampleRate;
    update();
    cutoffCeiling = sampleRate / 2.0f - 10.0f;
    type = highPass;
}

void TptFilter::update() noexcept
{
    // Prewarped gain: tan(pi * cutoff / sampleRate), so the digital cut-off lands on the requested
    // frequency.
    g = std::tan (cutoff * piOverSampleRate);
    R2 = 1.0f / resonance;
    h = (float) (1.0 / (1.0 + (double) R2 * (double) g + (double) g * (double) g));
    updatedCutoff = cutoff;
    updatedResonance = resonance;
}
