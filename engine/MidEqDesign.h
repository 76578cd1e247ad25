#pragma once

#include <array>

// The mid EQ's high shelf, shared by the processor and the editor's response curve so
// that the curve always shows the filter that runs.
struct MidEqDesign
{
    // Linear gain of a "dB" value; 0 at -100 dB and below.
    static float gainFactor (float decibels) noexcept;

    // Raw coefficients (b0, b1, b2, a0, a1, a2) of the shelf at a cut-off (kept below
    // Nyquist whatever the rate), a Q (not below 0.4) and a linear gain.
    static std::array<float, 6> highShelf (double sampleRate, float cutoffHz, float q, float gain) noexcept;
};
