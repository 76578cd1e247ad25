#include "engine/RandomWalk.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Fixed start, as an unseeded generator has; one state per thread so that no two
    // threads ever share it.
    thread_local uint64_t generatorState = 0x853c49e6748fea9bULL;

    float nextUnit() noexcept
    {
        return (float) RandomWalk::nextRandom() / 2147483648.0f;
    }
}

uint32_t RandomWalk::nextRandom() noexcept
{
    // PCG-XSH-RR, top 31 bits.
    const uint64_t old = generatorState;
    generatorState = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto xorShifted = (uint32_t) (((old >> 18u) ^ old) >> 27u);
    const auto rot = (uint32_t) (old >> 59u);
    const uint32_t value = (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    return value >> 1;
}

void RandomWalk::seedThisThread (uint64_t seed) noexcept
{
    generatorState = seed;
}

void RandomWalk::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reciprocalSampleRate = 1.0f / newSampleRate;
    updateSmoothing();
}

void RandomWalk::setSpeed (float base, float spread) noexcept
{
    rateBase = base;
    rateSpread = spread;
    updateSmoothing();
}

void RandomWalk::updateSmoothing() noexcept
{
    const double c = rateSpread < 0.1f ? 0.1 : std::min ((double) sampleRate / 8.0, (double) rateSpread);
    smoothingCoefficient = (6.283185307179586 / (double) sampleRate) * c;
}

void RandomWalk::restart() noexcept
{
    rising = true;
    wasRising = false;
    position = 0.0f;
    smoothed = 0.0;
    previousDifference = 0.0;
}

float RandomWalk::getNextSample() noexcept
{
    if (rising != wasRising)
    {
        const float u1 = nextUnit();
        const float u2 = nextUnit();
        const float u3 = nextUnit();
        const float u4 = nextUnit();
        upperBound = 0.1f + 0.9f * u3;
        lowerBound = -(0.1f + 0.9f * u4);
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

    const double out = smoothed + smoothingCoefficient * previousDifference;
    previousDifference = (double) position - smoothed;
    smoothed = std::abs (out) <= 1e-9 ? 0.0 : out;
    return (float) out;
}
