#include "engine/NoiseGenerator.h"

#include <algorithm>
#include <cmath>

NoiseGenerator::NoiseGenerator() noexcept
{
    steepHighPass.type = TptFilter::highPass;
    steepHighPass.cutoff = 1000.0f;
    steepHighPass.update();
}

void NoiseGenerator::prepare (double rate)
{
    sampleRate = rate;
    sampleRateFloat = (float) rate;
    wobbleNoise.seed (SimplexNoise::millisecondClockSeed() ^ 0xDEADBEEFu);
    random.setSeed (SimplexNoise::seedClockMillis());
    wobbleStep = 0.5 / rate;
    steepHighPass.prepare (rate);
}

float NoiseGenerator::nextNoiseValue() noexcept
{
    const float w = random.nextFloat();

    switch (colour)
    {
        case blue:
        {
            const float out = std::clamp (1.38f * (w - 0.85f * previousWhite), -1.0f, 1.0f);
            previousWhite = w;
            return out;
        }
        case pink:
            pinkStates[0] = 0.99886f * pinkStates[0] + 0.0555179f * w;
            pinkStates[1] = 0.99332f * pinkStates[1] + 0.0750759f * w;
            pinkStates[2] = 0.969f * pinkStates[2] + 0.153852f * w;
            return 0.11f * (pinkStates[0] + pinkStates[1] + pinkStates[2] + 0.5362f * w);
        default:
            return w;
    }
}

NoiseGenerator::Output NoiseGenerator::getNextSample (float fn, bool aspirationWanted) noexcept
{
    if (std::isnan (fn))
        fn = 0.0f;
    noiseFrequency = fn;
    float delay = sampleRateFloat / (2.0f * fn);
    if (! (delay >= 4.0f)) // also catches NaN
        delay = 4.0f;
    combDelay = std::min (delay, (float) (combLength - 1));

    const float out = nextNoiseValue();

    // Two-integrator high-pass, never below 820 Hz.
    const float k = 2.0f * 3.14159265f * std::min (sampleRateFloat / 8.0f, std::max (fn, 820.0f)) / sampleRateFloat;
    const float hp = out - integratorState1 - integratorState2;
    integratorState2 += k * hp;
    integratorState1 += k * integratorState2;

    wobbleTime += wobbleStep;
    const float n = wobbleNoise.getValue (wobbleTime);
    const float y = hp * (1.0f - 0.18f * (0.5f * n + 0.5f));

    steepHighPass.setCutoffAndResonance (fn < 20.0f ? 20.0f : std::min (fn, steepHighPass.cutoffCeiling), 1.0f);
    const float steep = steepHighPass.processSample (out);
    const float aspiration = aspirationWanted ? std::tanh (steep) : 0.0f;

    // Feed-forward comb with a linearly interpolated delay.
    const auto whole = (int32_t) combDelay;
    const float fraction = combDelay - (float) whole;
    const int32_t i0 = (combWritePosition - whole) & (combLength - 1);
    const int32_t i1 = (combWritePosition - whole - 1) & (combLength - 1);
    const float echo = combGain * (combLine[(size_t) i0] + fraction * (combLine[(size_t) i1] - combLine[(size_t) i0]));
    combLine[(size_t) combWritePosition] = y;
    combWritePosition = (combWritePosition + 1) & (combLength - 1);

    return { y + echo, aspiration };
}
