#include "engine/LogisticMap.h"

float LogisticMap::getNextSample() noexcept
{
    const int64_t k = stepCounter;
    stepCounter = k + 1;
    if (k == 0)
        value = (1.0f - value) * (growth * value);
    if (k >= period)
        stepCounter = 0;
    return value;
}

void LogisticMap::setRate (float newRate) noexcept
{
    rate = newRate > 0.0f ? newRate : 0.01f;
    period = (int64_t) (sampleRate / rate + 0.5f);
}
