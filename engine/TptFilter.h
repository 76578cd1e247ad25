#pragma once

#include <cstdint>
#include <vector>

// Topology-preserving state-variable filter; only its high-pass output is used.
// The coefficients may be recomputed every sample (update) without allocating.
class TptFilter
{
public:
    enum : int32_t { lowPass = 0, bandPass = 1, highPass = 2 };

    TptFilter() noexcept;

    // Sizes and clears the state (allocates), stores the rate and recomputes g, R2, h.
    void prepare (double sampleRate);

    // g, R2 and h from cut-off and resonance.
    void update() noexcept;

    // Stores cut-off and resonance and updates only when either differs from the
    // values of the last update: tan() only while the cut-off moves.
    void setCutoffAndResonance (float newCutoff, float newResonance) noexcept
    {
        cutoff = newCutoff;
        resonance = newResonance;
        if (newCutoff != updatedCutoff || newResonance != updatedResonance)
            update();
    }

    // High-pass output of one sample.
    float processSample (float x) noexcept { return highPassStep (x, g, h, R2, s1[0], s2[0]); }

    // The same step on coefficients and states that a caller keeps in locals for a run of
    // samples.
    static float highPassStep (float x, float g, float h, float R2, float& a, float& b) noexcept
    {
        const float hp = (x - (R2 + g) * a - b) * h;
        const float bp = g * hp + a;
        a = g * hp + bp;
        const float lp = g * bp + b;
        b = g * bp + lp;
        return hp;
    }

    float g = 0.0f;
    float h = 0.0f;
    float R2 = 1.0f;
    std::vector<float> s1 { 0.0f };
    std::vector<float> s2 { 0.0f };
    float sampleRate = 44100.0f;
    int32_t type = highPass;
    float cutoff = 1000.0f;        // Hz
    float resonance = 1.0f;
    float piOverSampleRate = 3.14159265f / 44100.0f;
    float cutoffCeiling = 44100.0f / 2.0f - 10.0f;
    float updatedCutoff = -1.0f;   // cut-off and resonance of the last update
    float updatedResonance = -1.0f;
};
