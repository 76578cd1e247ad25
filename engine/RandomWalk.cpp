/*
 * Steps a bounded random walk one sample at a time, drawing new bounds and speeds at each rise,
 * and follows it with a one-pole smoother whose coefficient comes from the rate and the spread.
 */
#include "engine/RandomWalk.h"

#include <algorithm>
#include <cmath>

float RandomWalk::getNextSample() noexcept
{
    // A new rise (and the very first step) draws new bounds and speeds; the turn
    // at the upper bound draws nothing.
    if (rising != wasRising)
    {
        RandomGenerator& generator = sharedGenerator != nullptr ? *sharedGenerator : random;
        const float u1 = generator.nextUnit();
        const float u2 = generator.nextUnit();
        const float u3 = generator.nextUnit();
        const float u4 = generator.nextUnit();
        upperBound = 0.1f + 0.9f * u3;
        lowerBound = -(0.1f + 0.9f * u4);
        // The step per sample is 2 * rate / sampleRate: base 0.5, spread 1.5, u1 = 0.5 and 48 kHz
        // give 2 * 1.25 / 48000, about 5.2e-5.
        upStep = 2.0f * (rateBase + rateSpread * u1) / sampleRate;
        downStep = 2.0f * (rateBase + rateSpread * u2) / sampleRate;
    }

    if (rising)
    {
        position += upStep;
        wasRising = true;

        if (position >= upperBound)
        {
            rising = false;
            position -= downStep;
            wasRising = false;
        }
    }
    else
    {
        position -= downStep;
        wasRising = false;
    }

    if (position <= lowerBound)
        rising = true;

    // The smoother moves by the coefficient times the difference found at the previous sample, so
    // it trails the position by one sample; a state within 1e-9 of 0 is stored as 0.
    const double out = smoothed + smoothingCoefficient * previousDifference;
    previousDifference = (double) position - smoothed;
    smoothed = std::abs (out) <= 1.0e-9 ? 0.0 : out;
    return (float) out;
}

void RandomWalk::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    sampleRateReciprocal = 1.0f / newSampleRate;
}

void RandomWalk::updateSmoothingCoefficient() noexcept
{
    const double c = rateSpread < 0.1f ? 0.1 : std::min ((double) sampleRate / 8.0, (double) rateSpread);
    smoothingCoefficient = (2.0 * 3.14159265358979323846 / (double) sampleRate) * c;
}
