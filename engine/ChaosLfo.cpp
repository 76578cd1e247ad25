#include "engine/ChaosLfo.h"

#include <algorithm>
#include <cmath>

ChaosLfo::ChaosLfo() noexcept
{
    randomWalk.rateBase = 1.0f;
    randomWalk.rateSpread = 4.0f;
    randomWalk.smoothingCoefficient = 0.0;
}

void ChaosLfo::reset() noexcept
{
    randomWalk.restart();
    logisticMap.value = 0.5f;
    logisticMap.stepCounter = 0;
    logisticMap.growth = resetGrowth;
}

void ChaosLfo::prepare (float sampleRate) noexcept
{
    reset();
    randomWalk.setSampleRate (sampleRate);
    logisticMap.sampleRate = sampleRate;
}

void ChaosLfo::setRate (float rateHz) noexcept
{
    randomWalk.setSpeed (rateHz * lowFactor, rateHz * highFactor - rateHz * lowFactor);
    logisticMap.setRate (rateHz);
}

void ChaosLfo::setMu (float mu) noexcept
{
    const double semitones = 2.0 * (double) mu + 2.0;
    lowFactor = (float) std::pow (base, -semitones);
    highFactor = (float) std::pow (base, semitones);
    const float g = 0.36f * mu + 0.62f;
    if (g > 0.0f)
        logisticMap.growth = g * 0.4999001f + 3.5f;
}

float ChaosLfo::getNextSample() noexcept
{
    constexpr double halfPi = 1.5707963267948966;
    const float w = randomWalk.getNextSample();
    const float l = 2.0f * logisticMap.getNextSample() - 1.0f;
    const float walkGain = (float) std::sin ((1.0 - (double) mix) * halfPi);
    const float mapGain = (float) std::sin ((double) mix * halfPi);
    const float out = walkGain * 1.1f * w + mapGain * l;
    return std::clamp (out, -1.0f, 1.0f);
}
