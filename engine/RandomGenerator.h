#pragma once

#include <cstdint>

// Small uniform pseudo-random integer generator (PCG32) for the random walks.
// Every instance has its own stream, so generators never need sharing between
// threads and never take a lock (unlike the C library's rand).
class RandomGenerator
{
public:
    // Each new instance starts on a stream of its own: two walks built side by
    // side (the pad's X and Y modulators) never move in lockstep.
    RandomGenerator() noexcept;
    explicit RandomGenerator (uint64_t seed) noexcept;

    void seed (uint64_t seed) noexcept;

    // Next value in 0 .. 2^31 - 1.
    uint32_t nextInt31() noexcept
    {
        const uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        const auto xorShifted = (uint32_t) (((old >> 18u) ^ old) >> 27u);
        const auto rot = (uint32_t) (old >> 59u);
        const uint32_t value = (xorShifted >> rot) | (xorShifted << ((0u - rot) & 31u));
        return value >> 1;
    }

    // nextInt31() / 2^31: uniform in [0, 1).
    float nextUnit() noexcept { return (float) nextInt31() * (1.0f / 2147483648.0f); }

private:
    uint64_t state = 0;
    uint64_t increment = 1;
};
