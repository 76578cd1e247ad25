#pragma once

#include "engine/LogisticMap.h"
#include "engine/RandomWalk.h"

#include <limits>

// Slow chaotic modulator: an equal-power crossfade between a smoothed random walk
// (gentle, wandering) and a held logistic map (jumpy). "mu" spreads the walk's
// speeds around the rate and sets the map's growth inside its chaotic range.
class ChaosLfo
{
public:
    ChaosLfo() noexcept;

    void reset() noexcept;
    void prepare (float sampleRate) noexcept;

    // Uses the speed factors of the previous setMu.
    void setRate (float rateHz) noexcept;
    void setMu (float mu) noexcept;

    float getNextSample() noexcept;

    RandomWalk randomWalk;
    LogisticMap logisticMap;
    float mix = 0.0f; // 0 = random walk only, 1 = logistic map only
    float lowFactor = 0.5f, highFactor = 0.5f;
    double base = 1.0594630943592953; // a semitone

    static constexpr float resetGrowth = 3.9394622f;

private:
    // The equal-power gains of the crossfade and the mix they were computed for (none yet).
    float walkGain = 1.0f, mapGain = 0.0f, gainMix = std::numeric_limits<float>::quiet_NaN();
};
