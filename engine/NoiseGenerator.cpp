/*
 * Produces a voice's breath and aspiration signals from coloured noise. nextNoiseValues draws
 * uniform values straight from juce::Random's state and colours them. processBlock sends each
 * value through a two-integrator high-pass (for breath) and a steep TPT high-pass (for
 * aspiration), caching everything derived from the noise frequency across calls. After the serial
 * loop, the wobble and tanh run over whole arrays, and breath gets a wobble gain and a comb echo.
 * getNextSample is processBlock with n = 1.
 */
#include "engine/NoiseGenerator.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <limits>

NoiseGenerator::NoiseGenerator() noexcept
{
    // The wide routine is chosen only when the CPU reports support for it; both routines run the
    // same loop.
    if (fastmath::wideVectorsAvailable())
        saturate = &NoiseGenerator::saturateWide;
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
    // The wobble clock advances 0.5 per second of audio.
    wobbleStep = 0.5 / rate;
    steepHighPass.prepare (rate);
    // Since NaN equals no frequency, the next block takes the per-sample path and derives the
    // delay and coefficients again for the new rate.
    derivedFrequency = std::numeric_limits<float>::quiet_NaN(); // derived anew for the new rate
}

float NoiseGenerator::nextNoiseValue() noexcept
{
    float value;
    nextNoiseValues (&value, 1);
    return value;
}

namespace
{
    BRENVALE_ALWAYS_INLINE void tanhOf (const float* __restrict in, float* __restrict out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = fastmath::tanh (in[i]);
    }
}

void NoiseGenerator::saturatePlain (const float* in, float* out, int n) noexcept
{
    tanhOf (in, out, n);
}

#if BRENVALE_WIDE_VECTORS
BRENVALE_WIDE_TARGET void NoiseGenerator::saturateWide (const float* in, float* out, int n) noexcept
{
    tanhOf (in, out, n);
}
#else
void NoiseGenerator::saturateWide (const float* in, float* out, int n) noexcept
{
    tanhOf (in, out, n);
}
#endif

void NoiseGenerator::nextNoiseValues (float* out, int n) noexcept
{
    // The uniform draws of juce::Random::nextFloat in a tight loop on a copy of its state:
    // the same 48-bit linear congruential steps and the same scaling.
    auto seed = (uint64_t) random.getSeed();
    for (int i = 0; i < n; ++i)
    {
        // Masking keeps the state at 48 bits. Its top 32 bits, scaled by 2^-32, give a value in
        // [0, 1]; one that rounds to 1.0 in float is moved just below 1, so every draw lies in [0,
        // 1).
        seed = (seed * 0x5deece66dull + 11u) & 0xffffffffffffull;
        const float w = (float) (uint32_t) (seed >> 16) * (1.0f / 4294967296.0f); // exact: a power of two
        out[i] = w == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : w;
    }
    // The final state is written back, so later draws through `random` continue the same sequence.
    random.setSeed ((juce::int64) seed);

    switch (colour)
    {
        case blue:
            for (int i = 0; i < n; ++i)
            {
                const float w = out[i];
                // Blue noise is the draw minus 0.85 of the previous draw, scaled by 1.38 and
                // clamped. With w = 0.9 and a previous 0.1, 1.38 · 0.815 ≈ 1.12, which clamps to
                // 1. previousWhite carries over between calls.
                out[i] = std::clamp (1.38f * (w - 0.85f * previousWhite), -1.0f, 1.0f);
                previousWhite = w;
            }
            break;
        case pink:
            for (int i = 0; i < n; ++i)
            {
                const float w = out[i];
                // Pink noise sums three one-pole low-passes of the draw with a direct share of it.
                pinkStates[0] = 0.99886f * pinkStates[0] + 0.0555179f * w;
                pinkStates[1] = 0.99332f * pinkStates[1] + 0.0750759f * w;
                pinkStates[2] = 0.969f * pinkStates[2] + 0.153852f * w;
                out[i] = 0.11f * (pinkStates[0] + pinkStates[1] + pinkStates[2] + 0.5362f * w);
            }
            break;
        default:
            // White, or any other colour value, leaves the uniform draws as they are.
            break;
    }
}

NoiseGenerator::Output NoiseGenerator::getNextSample (float fn, bool aspirationWanted) noexcept
{
    Output out;
    processBlock (&fn, 1, aspirationWanted, &out.breath, &out.aspiration);
    return out;
}

void NoiseGenerator::processBlock (const float* fns, int n, bool aspirationWanted, float* breath,
                                   float* aspiration) noexcept
{
    // n must not exceed maxBlock, since every scratch array holds maxBlock values.
    if (n <= 0)
        return;

    float highPassed[maxBlock], steep[maxBlock], delays[maxBlock], wobble[maxBlock];
    double wobbleTimes[maxBlock];

    float noise[maxBlock];
    nextNoiseValues (noise, n);

    // The recursive filters, sample by sample, on local copies of their states. What
    // follows from the noise frequency is worked out again only when it changes; a run at
    // one frequency, the common case, keeps it all in registers.
    float state1 = integratorState1, state2 = integratorState2;
    float steepState1 = steepHighPass.s1[0], steepState2 = steepHighPass.s2[0];
    double clock = wobbleTime;
    const auto filter = [&] (int i, float k, float g, float h, float r2)
    {
        const float out = noise[i];

        // Two-integrator high-pass, never below 820 Hz.
        const float hp = out - state1 - state2;
        state2 += k * hp;
        state1 += k * state2;
        highPassed[i] = hp;

        clock += wobbleStep;
        wobbleTimes[i] = clock;

        steep[i] = TptFilter::highPassStep (out, g, h, r2, steepState1, steepState2);
    };

    bool oneFrequency = true;
    // The fast path is taken only when every frequency in the block equals the cached one; a NaN
    // never does, so it forces the per-sample path.
    for (int i = 0; i < n && oneFrequency; ++i)
        oneFrequency = fns[i] == derivedFrequency;

    if (oneFrequency)
    {
        std::fill_n (delays, n, derivedCombDelay);
        const float k = derivedIntegratorCoefficient, g = steepHighPass.g, h = steepHighPass.h, r2 = steepHighPass.R2;
        for (int i = 0; i < n; ++i)
            filter (i, k, g, h, r2);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            // NaN is the only value unequal to itself, so it becomes 0 Hz here.
            const float fn = fastmath::select (fns[i] == fns[i], fns[i], 0.0f); // NaN counts as 0 Hz

            if (fn != derivedFrequency)
            {
                derivedFrequency = fn;
                // The comb delay is half a period of fn: 48000 / 600 = 80 samples at fn = 300. A
                // delay below 4, a negative one or NaN becomes 4; fn = 0 gives infinity, which the
                // next line limits to combLength - 1.
                float delay = sampleRateFloat / (2.0f * fn);
                if (! (delay >= 4.0f)) // also catches NaN
                    delay = 4.0f;
                derivedCombDelay = std::min (delay, (float) (combLength - 1));
                // 2π·fc/rate with fc held between 820 Hz and rate/8. At 48000 Hz, fn = 300 uses
                // 820 Hz (k ≈ 0.107), and fn = 10000 uses 6000 Hz (k ≈ 0.785).
                derivedIntegratorCoefficient = 2.0f * 3.14159265f * std::min (sampleRateFloat / 8.0f, std::max (fn, 820.0f))
                                               / sampleRateFloat;
                // The steep high-pass cutoff is kept between 20 Hz and the filter's cutoffCeiling,
                // at resonance 1.
                steepHighPass.setCutoffAndResonance (fn < 20.0f ? 20.0f : std::min (fn, steepHighPass.cutoffCeiling), 1.0f);
            }
            delays[i] = derivedCombDelay;
            filter (i, derivedIntegratorCoefficient, steepHighPass.g, steepHighPass.h, steepHighPass.R2);
        }
    }
    wobbleTime = clock;
    integratorState1 = state1;
    integratorState2 = state2;
    steepHighPass.s1[0] = steepState1;
    steepHighPass.s2[0] = steepState2;
    // The public fields report the frequency and delay of the block's last sample.
    noiseFrequency = derivedFrequency;
    combDelay = derivedCombDelay;

    // The slow wobble and the aspiration's saturation, on whole vectors.
    wobbleNoise.getValues (wobbleTimes, wobble, n);
    if (aspirationWanted)
        saturate (steep, aspiration, n);
    else
        std::fill_n (aspiration, n, 0.0f);

    // Feed-forward comb with a linearly interpolated delay.
    int32_t write = combWritePosition;
    for (int i = 0; i < n; ++i)
    {
        // If the wobble lies in [-1, 1], the breath gain lies between 0.82 and 1.
        const float y = highPassed[i] * (1.0f - 0.18f * (0.5f * wobble[i] + 0.5f));

        const auto whole = (int32_t) delays[i];
        const float fraction = delays[i] - (float) whole;
        // combLength is a power of two, so the mask wraps the read indices, negatives included:
        // with write = 3 and whole = 80, -77 & 2047 = 1971.
        const int32_t i0 = (write - whole) & (combLength - 1);
        const int32_t i1 = (write - whole - 1) & (combLength - 1);
        // The echo is read before the current sample is stored, and the delay is at least 4
        // samples, so it never reads the slot being written.
        const float echo = combGain * (combLine[(size_t) i0] + fraction * (combLine[(size_t) i1] - combLine[(size_t) i0]));
        combLine[(size_t) write] = y;
        write = (write + 1) & (combLength - 1);

        breath[i] = y + echo;
    }
    combWritePosition = write;
}
