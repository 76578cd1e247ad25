/*
 * Generates a pulse-train voice at an oversampled rate and reduces each group of `oversampling`
 * steps to one output sample. prepare stores the rates and copies the anti-alias biquad's
 * coefficients into a flat array. getNextSample applies the glide, advances the period and pulse
 * counters on local copies, shapes each pulse, runs the biquad inline and smooths the last step
 * with a one-pole low-pass. setOutputCutoff and restart adjust that low-pass and the counters
 * between samples; every coefficient depends on the rate prepare last set.
 */
#include "engine/MultiPulseOscillator.h"

#include "engine/ParamDefinition.h"

#include <algorithm>
#include <cmath>

void MultiPulseOscillator::prepare (int oversamplingFactor, double sampleRate)
{
    oversampling = oversamplingFactor;
    oversampledRate = oversamplingFactor * sampleRate;

    if (oversampling >= 2 && ! previewMode)
    {
        // 19 kHz Butterworth; kept below the oversampled Nyquist so that a low rate
        // cannot turn it unstable.
        const double cutoff = std::min (19000.0, 0.45 * oversampledRate);
        // The cutoff is capped at 0.45 times the oversampled rate. At 8000 Hz times 2 that is 7200
        // Hz; at 44100 Hz times 2 the cap is 39690 Hz, so 19000 Hz is used.
        antiAliasFilter.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (
            oversampledRate, (float) cutoff, (float) (1.0 / std::sqrt (2.0)));
        antiAliasFilter.reset();
        std::copy_n (antiAliasFilter.coefficients->getRawCoefficients(), antiAliasCoefficients.size(),
                     antiAliasCoefficients.begin());
        antiAliasState = {};
    }

    // A one-pole coefficient of 1 - exp(-2π·fc/rate). At 4000 Hz and a 384000 Hz rate this is
    // about 1 - exp(-0.0654) ≈ 0.063.
    outputCoefficient = 1.0f - (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 4000.0 / oversampledRate);
    // The coefficient now belongs to 4000 Hz: the owner's next "LP" value must apply.
    lastCutoff = 4000;
}

void MultiPulseOscillator::restart() noexcept
{
    lastStepValue = 1.0f;
    glidePosition = 0.0;
    periodCounter = 0.0;
    pulseCounter = 0.0;
}

float MultiPulseOscillator::getNextSample (double f) noexcept
{
    if (! (f >= 1.0)) // also catches NaN
        return 0.0f;

    double glide = 1.0;
    if (! previewMode)
    {
        if (glideOn && glidePosition <= 1.0)
        {
            glidePosition += glideIncrement;
            // The semitone offset moves linearly from glideStart to glideEnd as glidePosition goes
            // from 0 to 1, and semitoneRatio raised to that offset gives the pitch factor.
            glide = std::pow (semitoneRatio, (1.0 - glidePosition) * glideStart + glidePosition * glideEnd);
        }
        else
        {
            glide = endFactor;
        }
    }

    const double F = glide * f;
    const bool filtered = oversampling >= 2 && ! previewMode;
    float y = lastStepValue;

    // The low rate is kept at least 1% of f, since depth >= 1 would otherwise make it zero or
    // negative. With f = 200 and depth 0.5, the rates are 100 and 300 Hz.
    lowRate = std::max (0.01 * f, f - depth * f);
    highRate = f + depth * f;
    // The period is measured in oversampled steps: 384000 / (2 · 200) = 960 steps, so each half
    // lasts 480.
    const double period = oversampledRate / (octaveFactor * F);

    // Pulse length and threshold of each half-period, the same for every step.
    const double lowLength = oversampledRate / lowRate, highLength = oversampledRate / highRate;
    const double lowThreshold = thresholdRatio * lowLength, highThreshold = thresholdRatio * highLength;
    const double halfPeriod = period / 2.0;
    const double ramp = rampAmplitude;

    // The steps run on local copies, so that the serial filter and counters stay in
    // registers instead of going through memory at every step.
    double periodPosition = periodCounter, pulsePosition = pulseCounter;
    float lastStep = lastStepValue;
    const float k0 = antiAliasCoefficients[0], k1 = antiAliasCoefficients[1], k2 = antiAliasCoefficients[2],
                k3 = antiAliasCoefficients[3], k4 = antiAliasCoefficients[4];
    float z0 = antiAliasState[0], z1 = antiAliasState[1];

    for (int step = 0; step < oversampling; ++step)
    {
        const double c = periodPosition;
        periodPosition = c + 1.0;
        if (periodPosition > period)
        {
            // Subtracting the period, rather than zeroing the counter, keeps the fractional phase.
            periodPosition -= period;
            if (restartPulses)
                pulsePosition = 0.0;
        }

        const bool firstHalf = c < halfPeriod;
        const double pulseLength = firstHalf ? lowLength : highLength;
        const double threshold = firstHalf ? lowThreshold : highThreshold;

        const double s = pulsePosition;
        double v = 1.0;
        // Before the threshold a pulse holds v = 1 (y = +1); from the threshold, v rises as a
        // square root from 0 scaled by `ramp`. With a length of 100, a threshold of 50 and ramp 1,
        // s = 75 gives sqrt(0.5) ≈ 0.707, so y ≈ 0.414. The length check avoids dividing by zero
        // or a negative span.
        if (s >= threshold && pulseLength > threshold)
            v = std::sqrt ((s - threshold) / (pulseLength - threshold)) * ramp;

        y = (float) std::clamp (2.0 * v - 1.0, -1.0, 1.0);
        lastStep = y;

        pulsePosition = s + 1.0 < pulseLength ? s + 1.0 : 0.0;

        if (filtered)
        {
            // Transposed direct form II, as JUCE's IIR filter computes it.
            const float out = k0 * y + z0;
            z0 = k1 * y - k3 * out + z1;
            z1 = k2 * y - k4 * out;
            y = out;
        }
    }

    periodCounter = periodPosition;
    pulseCounter = pulsePosition;
    lastStepValue = lastStep;
    antiAliasState = { z0, z1 };

    // This one-pole runs once per output sample, on the last step of the group.
    outputState += outputCoefficient * (y - outputState);
    return outputState;
}

void MultiPulseOscillator::setOutputCutoff (float hz) noexcept
{
    // Adding 0.5 before truncating rounds positive values: 4000.4 stays 4000 and nothing is
    // recomputed; 4000.6 becomes 4001.
    const auto rounded = (int32_t) (hz + 0.5f);
    if (rounded != lastCutoff)
    {
        outputCoefficient = 1.0f - (float) std::exp (-2.0 * juce::MathConstants<double>::pi * hz / oversampledRate);
        lastCutoff = rounded;
    }
}
