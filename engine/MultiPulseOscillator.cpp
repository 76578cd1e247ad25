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
        antiAliasFilter.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (
            oversampledRate, (float) cutoff, (float) (1.0 / std::sqrt (2.0)));
        antiAliasFilter.reset();
    }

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

    lowRate = std::max (0.01 * f, f - depth * f);
    highRate = f + depth * f;
    const double period = oversampledRate / (octaveFactor * F);

    for (int step = 0; step < oversampling; ++step)
    {
        const double c = periodCounter;
        periodCounter = c + 1.0;
        if (periodCounter > period)
        {
            periodCounter -= period;
            if (restartPulses)
                pulseCounter = 0.0;
        }

        const double pulseLength = oversampledRate / (c < period / 2.0 ? lowRate : highRate);
        const double threshold = thresholdRatio * pulseLength;

        const double s = pulseCounter;
        double v = 1.0;
        if (s >= threshold && pulseLength > threshold)
            v = std::sqrt ((s - threshold) / (pulseLength - threshold)) * rampAmplitude;

        y = (float) std::clamp (2.0 * v - 1.0, -1.0, 1.0);
        lastStepValue = y;

        pulseCounter = s + 1.0 < pulseLength ? s + 1.0 : 0.0;

        if (filtered)
            y = antiAliasFilter.processSample (y);
    }

    outputState += outputCoefficient * (y - outputState);
    return outputState;
}

void MultiPulseOscillator::setOutputCutoff (float hz) noexcept
{
    const auto rounded = (int32_t) (hz + 0.5f);
    if (rounded != lastCutoff)
    {
        outputCoefficient = 1.0f - (float) std::exp (-2.0 * juce::MathConstants<double>::pi * hz / oversampledRate);
        lastCutoff = rounded;
    }
}
