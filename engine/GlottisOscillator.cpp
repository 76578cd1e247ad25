#include "engine/GlottisOscillator.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float pi = 3.14159265f;
    constexpr float twoPi = 6.28318531f;

    BRENVALE_ALWAYS_INLINE float lerp (float from, float to, float x) noexcept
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
    if (fastmath::wideVectorsAvailable())
        shapeFunction = &GlottisOscillator::shapeCycleWide;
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

namespace
{
    // The flow derivative of each sample of one cycle, blended toward a sine above C3.
    BRENVALE_ALWAYS_INLINE void shapeFlow (const GlottisOscillator::LfSet& from, const GlottisOscillator::LfSet& to,
                                          float sineBlend, int begin, int end, const float* __restrict xs,
                                          float* __restrict flow) noexcept
    {
        for (int i = begin; i < end; ++i)
        {
            const float x = xs[i];
            const float alpha = lerp (from.alpha, to.alpha, x);
            const float e0 = lerp (from.e0, to.e0, x);
            const float epsilon = lerp (from.epsilon, to.epsilon, x);
            const float shift = lerp (from.shift, to.shift, x);
            const float delta = lerp (from.delta, to.delta, x);
            const float te = lerp (from.te, to.te, x);
            const float omega = lerp (from.omega, to.omega, x);

            // One exp serves both phases: the open phase's growth, the return phase's decay.
            // Both phases are computed and one is selected, which keeps the loop free of
            // branches.
            const bool returning = x > te;
            const float e = fastmath::exp (fastmath::select (returning, -epsilon * (x - te), alpha * x));
            const float closing = (shift - e) / delta;
            const float opening = e0 * e * fastmath::sin (omega * x);
            const float g = fastmath::select (returning, closing, opening);
            flow[i] = fastmath::select (fastmath::isFinite (g), g, 0.0f);
        }

        if (sineBlend > 0.0f)
            for (int i = begin; i < end; ++i)
                flow[i] = (1.0f - sineBlend) * flow[i] + sineBlend * fastmath::sin (twoPi * xs[i]);
    }

    // The aspiration filter's coefficient of each sample: its cut-off sits at 4 x pitch while
    // the glottis is closed and opens with the pulse.
    BRENVALE_ALWAYS_INLINE void shapeAspiration (const GlottisOscillator::LfSet& from,
                                                const GlottisOscillator::LfSet& to, float newFrequency,
                                                float slowNoise, float vibratoAmount, float ceiling, float dt,
                                                int begin, int end, const float* __restrict xs,
                                                const float* __restrict vibratoPhases,
                                                float* __restrict coefficients) noexcept
    {
        const float f4 = 4.0f * newFrequency;
        const float c0 = std::min (ceiling, 9.0f * newFrequency);
        const float c1 = std::min (ceiling, (1.0f + 0.25f * slowNoise) * c0);

        // Every term is computed and the results selected, which keeps the loops free of
        // branches.
        if (vibratoAmount != 0.0f)
        {
            for (int i = begin; i < end; ++i)
            {
                const float x = xs[i];
                const float te = lerp (from.te, to.te, x);
                const float pulse = fastmath::select (x < te, fastmath::sin (pi * x / te), 0.0f);
                const float c2 = c1 * (1.0f - 0.4f * vibratoAmount * fastmath::sin (twoPi * vibratoPhases[i]));
                const float opening = fastmath::pow (std::max (1.1f * f4, c2) / f4, pulse);
                const float fc = fastmath::select (pulse != 0.0f, f4 * opening, f4);
                coefficients[i] = 1.0f - fastmath::exp (-twoPi * fc * dt);
            }
            return;
        }

        // Without vibrato the opening's base stays the same all cycle long.
        const float logOfBase = fastmath::log (std::max (1.1f * f4, c1) / f4);
        for (int i = begin; i < end; ++i)
        {
            const float x = xs[i];
            const float te = lerp (from.te, to.te, x);
            const float pulse = fastmath::select (x < te, fastmath::sin (pi * x / te), 0.0f);
            const float opening = fastmath::exp (pulse * logOfBase);
            const float fc = fastmath::select (pulse != 0.0f, f4 * opening, f4);
            coefficients[i] = 1.0f - fastmath::exp (-twoPi * fc * dt);
        }
    }
}

void GlottisOscillator::shapeCyclePlain (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate,
                                         float* flow, float* aspirationCoefficients) const noexcept
{
    shapeFlow (previousLfSet, lfSet, sineBlend, begin, end, x, flow);
    if (aspirate)
        shapeAspiration (previousLfSet, lfSet, newFrequency, slowNoise, vibratoAmount, aspirationCeiling, dt, begin, end,
                         x, vibratoPhases, aspirationCoefficients);
}

#if BRENVALE_WIDE_VECTORS
BRENVALE_WIDE_TARGET void GlottisOscillator::shapeCycleWide (int begin, int end, const float* x,
                                                             const float* vibratoPhases, bool aspirate, float* flow,
                                                             float* aspirationCoefficients) const noexcept
{
    shapeFlow (previousLfSet, lfSet, sineBlend, begin, end, x, flow);
    if (aspirate)
        shapeAspiration (previousLfSet, lfSet, newFrequency, slowNoise, vibratoAmount, aspirationCeiling, dt, begin, end,
                         x, vibratoPhases, aspirationCoefficients);
}
#else
void GlottisOscillator::shapeCycleWide (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate,
                                        float* flow, float* aspirationCoefficients) const noexcept
{
    shapeCyclePlain (begin, end, x, vibratoPhases, aspirate, flow, aspirationCoefficients);
}
#endif

void GlottisOscillator::shapeCycle (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate,
                                    float* flow, float* aspirationCoefficients) const noexcept
{
    // Whole vectors only: the samples past the cycle's end are shaped with its LF sets too
    // (or from the arrays' zero padding) and shaped again by the cycle they belong to, which
    // is cheaper than a scalar tail at every cycle start. Less than a vector (single samples
    // of the waveform preview) goes one sample at a time, to the same results.
    if (end - begin >= vectorWidth)
        (this->*shapeFunction) (begin, begin + (end - begin + vectorWidth - 1) / vectorWidth * vectorWidth, x,
                                vibratoPhases, aspirate, flow, aspirationCoefficients);
    else if (end > begin)
        shapeCyclePlain (begin, end, x, vibratoPhases, aspirate, flow, aspirationCoefficients);
}

float GlottisOscillator::getNextSample (float aspiration) noexcept
{
    float out;
    const float frequency = targetFrequency, tenseness = targetTenseness, vibrato = vibratoFrequency;
    processBlock (&frequency, &tenseness, &vibrato, &aspiration, &out, 1);
    return out;
}

void GlottisOscillator::processBlock (const float* targetFrequencies, const float* targetTensenesses,
                                      const float* vibratoFrequencies, const float* aspiration, float* out,
                                      int n) noexcept
{
    // Padded for whole-vector shaping, which reads up to a vector beyond a cycle's end: the
    // positions not yet reached are read as 0.
    float x[paddedBlock], vibratoPhases[paddedBlock];
    float intensities[maxBlock], flow[paddedBlock], coefficients[paddedBlock];
    std::fill_n (x, n + vectorWidth, 0.0f);
    std::fill_n (vibratoPhases, n + vectorWidth, 0.0f);

    // Without aspiration, in or held, the aspiration filter has nothing to do.
    bool aspirate = aspirationState != 0.0f;
    for (int i = 0; i < n; ++i)
        aspirate = aspirate || aspiration[i] != 0.0f;

    // The clocks and the cycle starts, sample by sample; each finished cycle's waveform is
    // shaped while its LF sets are still in effect. The clocks run in locals and meet the
    // fields at every cycle start, which reads them.
    float t = timeInWaveform, length = waveformLength, level = intensity;
    double clock = totalTime, phase = vibratoPhase;
    int cycleBegin = 0;
    for (int i = 0; i < n; ++i)
    {
        t += dt;
        clock += dt;
        // The vibrato runs on its own phase, so a changing vibrato rate bends the
        // vibrato smoothly at any age of the clock.
        phase += (double) vibratoFrequencies[i] * (double) dt;
        if (phase >= 1.0 || phase < 0.0)
            phase -= std::floor (phase);

        if (t > length)
        {
            shapeCycle (cycleBegin, i, x, vibratoPhases, aspirate, flow, coefficients);
            cycleBegin = i;
            timeInWaveform = t;
            totalTime = clock;
            vibratoPhase = phase;
            targetFrequency = targetFrequencies[i];
            targetTenseness = targetTensenesses[i];
            vibratoFrequency = vibratoFrequencies[i];
            startCycle();
            t = timeInWaveform;
            length = waveformLength;
            level = intensity;
        }

        x[i] = t / length;
        vibratoPhases[i] = (float) phase;
        intensities[i] = level;
    }
    timeInWaveform = t;
    totalTime = clock;
    vibratoPhase = phase;
    if (n > 0)
    {
        targetFrequency = targetFrequencies[n - 1];
        targetTenseness = targetTensenesses[n - 1];
        vibratoFrequency = vibratoFrequencies[n - 1];
    }
    shapeCycle (cycleBegin, n, x, vibratoPhases, aspirate, flow, coefficients);

    // The two recursive filters, sample by sample.
    float aspirated = aspirationState, output = outputState;
    for (int i = 0; i < n; ++i)
    {
        if (aspiration[i] != 0.0f || aspirated != 0.0f)
            aspirated += coefficients[i] * (aspiration[i] - aspirated);
        output += outputCoefficient * (0.97f * aspirated + flow[i] - output);

        if (! std::isfinite (output))
        {
            output = 0.0f;
            if (! std::isfinite (aspirated))
                aspirated = 0.0f;
            out[i] = 0.0f;
            continue;
        }

        out[i] = output * intensities[i];
    }
    aspirationState = aspirated;
    outputState = output;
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
