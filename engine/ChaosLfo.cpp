/*
 * Runs the chaos modulator. setMu derives the walk's speed factors and the map's growth. setRate
 * spreads the walk's rate between those factors and passes the rate to the map. prepare resets
 * both sources, which returns the growth to resetGrowth until the next setMu.
 */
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
    // The walk starts a new rise at 0 with an empty smoother; its speeds and bounds stay.
    randomWalk.rising = true;
    randomWalk.wasRising = false;
    randomWalk.position = 0.0f;
    randomWalk.smoothed = 0.0;
    randomWalk.previousDifference = 0.0;
    logisticMap.x = 0.5f;
    logisticMap.stepCounter = 0;
    logisticMap.r = resetGrowth;
}

void ChaosLfo::prepare (float sampleRate) noexcept
{
    reset();
    randomWalk.setSampleRate (sampleRate);
    randomWalk.updateSmoothingCoefficient();
    logisticMap.sampleRate = sampleRate;
}

void ChaosLfo::setRate (float rateHz) noexcept
{
    randomWalk.rateBase = rateHz * lowFactor;
    randomWalk.rateSpread = rateHz * highFactor - rateHz * lowFactor;
    randomWalk.updateSmoothingCoefficient();
    logisticMap.setRate (rateHz);
}

void ChaosLfo::setMu (float mu) noexcept
{
    // mu 0 gives 2 semitones on each side of the rate and mu 1 gives 4. For example, at 1 Hz with
    // mu 0 the walk spans about 0.89 to 1.12 Hz.
    const double semitones = 2.0 * (double) mu + 2.0;
    lowFactor = (float) std::pow (base, -semitones);
    highFactor = (float) std::pow (base, semitones);
    const float g = 0.36f * mu + 0.62f;
    // g is positive only for mu above about -1.72; below that, the growth stays as it was.
    if (g > 0.0f)
        logisticMap.r = g * 0.4999001f + 3.5f;
}

float ChaosLfo::getNextSample() noexcept
{
    // The owner sets the mix once per block: the two sines follow it only when it moves.
    if (mix != gainMix)
    {
        constexpr double halfPi = 1.5707963267948966;
        walkGain = (float) std::sin ((1.0 - (double) mix) * halfPi);
        mapGain = (float) std::sin ((double) mix * halfPi);
        gainMix = mix;
    }

    const float w = randomWalk.getNextSample();
    // A map value between 0 and 1 is moved to between -1 and 1.
    const float l = 2.0f * logisticMap.getNextSample() - 1.0f;
    // The walk is lifted by 1.1 before mixing, and the clamp keeps the sum within -1 to 1.
    const float out = walkGain * 1.1f * w + mapGain * l;
    return std::clamp (out, -1.0f, 1.0f);
}
