/*
 * Advances the logistic map only on samples where the counter is zero and holds x otherwise;
 * setRate turns updates per second into that counter's period.
 */
#include "engine/LogisticMap.h"

#include <algorithm>

float LogisticMap::getNextSample() noexcept
{
    const int64_t k = stepCounter;
    stepCounter = k + 1;

    if (k == 0)
        x = (1.0f - x) * (r * x);

    if (k >= period)
        stepCounter = 0;

    return x;
}

void LogisticMap::setRate (float newRate) noexcept
{
    rate = newRate > 0.0f ? newRate : 0.01f;
    // Keeps the conversion defined for absurdly small rates.
    const double samples = std::min ((double) sampleRate / (double) rate + 0.5, 1.0e12);
    period = (int64_t) samples;
}
