#include "engine/GlottisOscillator.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float pi = 3.14159265f;
    constexpr float twoPi = 6.28318531f;

    inline float lerp (float from, float to, float x) noexcept
    {
        return from + (to - from) * x;
    }

    inline float clamp01 (float v) noexcept
    {
        return std::min (1.0f, std::max (0.0f, v));
    }
}

GlottisOscillator::GlottisOscillator() noexcept
{
    setShape (targetFrequency, targetTenseness);
    previousLfSet = lfSet;
}

void GlottisOscillator::prepare (double sampleRate) noexcept
{
    dt = (float) (1.0 / sampleRate);
    aspirationCeiling = (float) (0.45 * sampleRate);
    outputCoefficient = 1.0f - std::exp (-twoPi * 4000.0f / (float) sampleRate);
    // The coefficient now belongs to 4000 Hz: remember that, so that the owner's next
    // "LP" value is applied even when it equals the one applied before this prepare.
    lastCutoff = 4000;
    simplex.seed (SimplexNoise::millisecondClockSeed());

    timeInWaveform = 0.0f;
    totalTime = 0.0;
    vibratoPhase = 0.0;
    intensity = 0.0f;
    outputState = 0.0f;
    aspirationState = 0.0f;
    smoothedFrequency = newFrequency = targetFrequency;
    newTenseness = targetTenseness;
    touched = false;
    vibratoAmount = 0.0f;
    diplophoniaCounter = 0;

    setShape (targetFrequency, targetTenseness);
    previousLfSet = lfSet;
}

float GlottisOscillator::rdForTenseness (float tenseness) noexcept
{
    float rd = std::min (3.0f * (1.0f - tenseness), 2.7f);
    if (rd < 0.5f)
        rd = 0.5f;
    return rd;
}

void GlottisOscillator::setShape (float frequency, float tenseness) noexcept
{
    shapeFrequency = frequency;
    waveformLength = 1.0f / frequency;

    const float rd = rdForTenseness (tenseness);
    const float ra = 0.048f * rd - 0.01f;
    const float rk = 0.118f * rd + 0.224f;
    const float rg = (rk / 4.0f) * (0.5f + 1.2f * rk) / (0.11f * rd - ra * (0.5f + 1.2f * rk));

    const float tp = 1.0f / (2.0f * rg);
    const float te = tp + tp * rk;
    const float epsilon = 1.0f / ra;
    const float shift = std::exp (-epsilon * (1.0f - te));
    const float delta = 1.0f - shift;

    lfSet.te = te;
    lfSet.epsilon = epsilon;
    lfSet.shift = shift;
    lfSet.delta = delta;
    lfSet.omega = pi / tp;

    const float s = std::sin (lfSet.omega * te);
    if (std::abs (s) < 0.000001f)
        return;

    const float rhs = ((shift - 1.0f) / epsilon + (1.0f - te) * shift) / delta;
    const float y = std::abs (s) * pi * ((te - tp) / 2.0f - rhs) / (2.0f * tp);
    if (y <= 0.0f)
        return;

    lfSet.alpha = std::log (y) / (tp / 2.0f - te);
    lfSet.e0 = -1.0f / (s * std::exp (lfSet.alpha * te));
}

void GlottisOscillator::startCycle() noexcept
{
    timeInWaveform -= waveformLength;
    // A cycle shorter than a sample (pitch above the sample rate) would let t run ahead
    // of the cycle and extrapolate the LF parameters far beyond both sets.
    if (timeInWaveform > waveformLength)
        timeInWaveform = std::fmod (timeInWaveform, waveformLength);
    previousLfSet = lfSet;

    const double T = totalTime;
    const float vibrato = 0.02f * vibratoAmount * std::sin (twoPi * (float) vibratoPhase)
                        + wanderAmount * (0.004f * simplex.getValue (4.07 * T)
                                          + 0.008f * simplex.getValue (2.15 * T));
    slowNoise = simplex.getValue (0.31 * T);

    smoothedFrequency += (1.0f - std::exp (-3.0f / (pitchSmoothingTime * shapeFrequency)))
                         * (targetFrequency - smoothedFrequency);
    newFrequency = smoothedFrequency * (1.0f + vibrato);

    sineBlend = clamp01 ((targetFrequency - 130.81f) / 1962.19f);
    const float w = std::min (1.0f, 200.0f / shapeFrequency);
    newTenseness = clamp01 (targetTenseness + 0.1f * w * simplex.getValue (0.46 * T)
                                            + 0.05f * w * simplex.getValue (0.36 * T));

    intensity = clamp01 (touched ? intensity + 0.125f : intensity - 0.05f);

    if (diplophoniaAmount > 0.0f)
    {
        diplophoniaCounter = (int32_t) ((uint32_t) diplophoniaCounter + 1u);
        const float step = (diplophoniaCounter & 1) != 0 ? 0.15f : -0.15f;
        newTenseness = clamp01 (newTenseness + diplophoniaAmount * step);
    }

    setShape (newFrequency, newTenseness);
}

float GlottisOscillator::getNextSample (float aspiration) noexcept
{
    timeInWaveform += dt;
    totalTime += dt;
    // The vibrato runs on its own phase, so a changing vibrato rate bends the
    // vibrato smoothly at any age of the clock.
    vibratoPhase += (double) vibratoFrequency * (double) dt;
    vibratoPhase -= std::floor (vibratoPhase);

    if (timeInWaveform > waveformLength)
        startCycle();

    const float x = timeInWaveform / waveformLength;
    const float alpha = lerp (previousLfSet.alpha, lfSet.alpha, x);
    const float e0 = lerp (previousLfSet.e0, lfSet.e0, x);
    const float epsilon = lerp (previousLfSet.epsilon, lfSet.epsilon, x);
    const float shift = lerp (previousLfSet.shift, lfSet.shift, x);
    const float delta = lerp (previousLfSet.delta, lfSet.delta, x);
    const float te = lerp (previousLfSet.te, lfSet.te, x);
    const float omega = lerp (previousLfSet.omega, lfSet.omega, x);

    float g = x > te ? (shift - std::exp (-epsilon * (x - te))) / delta
                     : e0 * std::exp (alpha * x) * std::sin (omega * x);
    if (! std::isfinite (g))
        g = 0.0f;

    if (sineBlend > 0.0f)
        g = (1.0f - sineBlend) * g + sineBlend * std::sin (twoPi * x);

    // Without aspiration, in or held, the aspiration filter has nothing to do.
    if (aspiration != 0.0f || aspirationState != 0.0f)
    {
        const float pulse = x < te ? std::sin (pi * x / te) : 0.0f;

        // Aspiration cut-off: 4 x pitch while the glottis is closed, opening with the pulse.
        const float f4 = 4.0f * newFrequency;
        float fc = f4;
        if (pulse != 0.0f)
        {
            const float c0 = std::min (aspirationCeiling, 9.0f * newFrequency);
            const float c1 = std::min (aspirationCeiling, (1.0f + 0.25f * slowNoise) * c0);
            const float vibratoSine = vibratoAmount != 0.0f ? std::sin (twoPi * (float) vibratoPhase) : 0.0f;
            const float c2 = c1 * (1.0f - 0.4f * vibratoAmount * vibratoSine);
            fc = f4 * std::pow (std::max (1.1f * f4, c2) / f4, pulse);
        }

        aspirationState += (1.0f - std::exp (-twoPi * fc * dt)) * (aspiration - aspirationState);
    }
    outputState += outputCoefficient * (0.97f * aspirationState + g - outputState);

    if (! std::isfinite (outputState))
    {
        outputState = 0.0f;
        if (! std::isfinite (aspirationState))
            aspirationState = 0.0f;
        return 0.0f;
    }

    return outputState * intensity;
}

void GlottisOscillator::setOutputCutoff (float hz) noexcept
{
    const auto rounded = (int32_t) (hz + 0.5f);
    if (rounded != lastCutoff)
    {
        outputCoefficient = 1.0f - std::exp (-twoPi * hz * dt);
        lastCutoff = rounded;
    }
}
