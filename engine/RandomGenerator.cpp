/*
 * Seeds the header's generator: default instances take successive seeds from an atomic counter,
 * and each seed is mixed into an odd stream increment and a start state.
 */
#include "engine/RandomGenerator.h"

#include <atomic>

namespace
{
    uint64_t splitMix64 (uint64_t x) noexcept
    {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    // Instances are built on the message thread; the counter only hands out streams.
    std::atomic<uint64_t> nextStream { 0 };
}

RandomGenerator::RandomGenerator() noexcept
{
    seed (nextStream.fetch_add (1, std::memory_order_relaxed));
}

RandomGenerator::RandomGenerator (uint64_t seedValue) noexcept
{
    seed (seedValue);
}

void RandomGenerator::seed (uint64_t seedValue) noexcept
{
    // Shifting left and setting bit 0 keeps the increment odd, whatever the mixed seed.
    increment = (splitMix64 (seedValue ^ 0x5851f42d4c957f2dULL) << 1) | 1u;
    state = 0;
    nextInt31();
    state += splitMix64 (seedValue);
    nextInt31();
}
