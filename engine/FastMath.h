#pragma once

#include <cstdint>
#include <cstring>

// Branch-free single-precision exp, expm1, tanh, sin, log and pow for the voice's per-sample
// loops: plain arithmetic and selects, so that loops over arrays of them vectorise
// (8-wide in the variants compiled for AVX2). No multiply is fused with an add, so both
// variants give the same results to the bit.
//
// Relative error against the C library, over the ranges the voice uses (checked by the
// unit tests):
//   exp    x in [-87, 88]                 below 5e-7
//   expm1  x in [-87, 88]                 below 5e-7 (also near 0)
//   tanh   every finite x                 below 5e-7 (exactly +-1 beyond +-9.5)
//   sin    x in [-64, 64]                 below 5e-7 (also near its zeros)
//   log    b in [1/16, 16]                below 5e-7
//   pow    b in [1/16, 16], p in [0, 1]   below 1e-6
// Outside them: exp gives 0 below -88 and +inf above about 88.4 (the library from 88.7);
// sin loses accuracy as |x| grows.

// Processors with 8-wide float vectors get a second compiled variant of the loops that
// use these functions, chosen when their owner is built (no load-time resolver, which
// sanitizer builds cannot run).
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__)
 #define BRENVALE_WIDE_VECTORS 1
 #define BRENVALE_WIDE_TARGET __attribute__ ((target ("avx2")))
#else
 #define BRENVALE_WIDE_VECTORS 0
 #define BRENVALE_WIDE_TARGET
#endif

#define BRENVALE_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace fastmath
{
    // True when this processor runs the wide variants.
    inline bool wideVectorsAvailable() noexcept
    {
#if BRENVALE_WIDE_VECTORS
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
#else
        return false;
#endif
    }

    BRENVALE_ALWAYS_INLINE float fromBits (uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    BRENVALE_ALWAYS_INLINE uint32_t toBits (float f) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    // x rounded to the nearest whole number, for |x| < 2^22 (the 1.5 * 2^23 trick).
    BRENVALE_ALWAYS_INLINE float roundToWhole (float x) noexcept
    {
        constexpr float magic = 12582912.0f;
        return (x + magic) - magic;
    }

    // 2^k for a whole k in [-127, 128]: 0 at -127, +inf at 128.
    BRENVALE_ALWAYS_INLINE float powerOfTwo (float k) noexcept
    {
        return fromBits ((uint32_t) ((int32_t) k + 127) << 23);
    }

    // c ? a : b through bit masks: a ternary on floats can keep a branch in the loop
    // (floating-point operations that may trap are not moved across one), which stops
    // the loop from vectorising.
    BRENVALE_ALWAYS_INLINE float select (bool c, float a, float b) noexcept
    {
        const uint32_t mask = 0u - (uint32_t) c;
        return fromBits ((toBits (a) & mask) | (toBits (b) & ~mask));
    }

    BRENVALE_ALWAYS_INLINE float clampTo (float x, float lo, float hi) noexcept
    {
        x = select (x < lo, lo, x);
        return select (x > hi, hi, x);
    }

    constexpr float log2e = 1.44269504f;
    // ln 2 in two parts; k * ln2High is exact for |k| < 2^11.
    constexpr float ln2High = 0.693145751953125f;
    constexpr float ln2Low = 1.42860677e-6f;

    // Splits x into k ln 2 + r, |r| <= ln 2 / 2 (x clamped to [-88, 89]).
    BRENVALE_ALWAYS_INLINE float reduceByLn2 (float x, float& k) noexcept
    {
        x = clampTo (x, -88.0f, 89.0f);
        k = roundToWhole (x * log2e);
        return (x - k * ln2High) - k * ln2Low;
    }

    // e^r - 1 for |r| <= ln 2 / 2: Taylor to r^8, truncation below 3e-10 relative.
    BRENVALE_ALWAYS_INLINE float expm1Reduced (float r) noexcept
    {
        const float p = 1.0f / 2.0f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f
                        + r * (1.0f / 720.0f + r * (1.0f / 5040.0f + r * (1.0f / 40320.0f))))));
        return r + r * r * p;
    }

    BRENVALE_ALWAYS_INLINE float exp (float x) noexcept
    {
        float k;
        const float r = reduceByLn2 (x, k);
        return (1.0f + expm1Reduced (r)) * powerOfTwo (k);
    }

    // e^x - 1, accurate near 0 where exp (x) - 1 would cancel.
    BRENVALE_ALWAYS_INLINE float expm1 (float x) noexcept
    {
        float k;
        const float r = reduceByLn2 (x, k);
        const float scale = powerOfTwo (k);
        return scale * expm1Reduced (r) + (scale - 1.0f);
    }

    BRENVALE_ALWAYS_INLINE float tanh (float x) noexcept
    {
        const uint32_t sign = toBits (x) & 0x80000000u;
        const float a = clampTo (fromBits (toBits (x) & 0x7fffffffu), 0.0f, 9.5f);
        const float e = expm1 (2.0f * a);
        return fromBits (toBits (e / (e + 2.0f)) | sign);
    }

    // pi in four parts; k * piA, k * piB and k * piC are exact for |k| < 2^11, so that
    // near a zero of sin, where the steps cancel, r keeps its relative accuracy.
    constexpr float invPi = 0.318309886f;
    constexpr float piA = 3.140625f;
    constexpr float piB = 9.675025939941406e-4f;
    constexpr float piC = 1.5099067240953445e-7f;
    constexpr float piD = 5.126688136514179e-12f;

    BRENVALE_ALWAYS_INLINE float sin (float x) noexcept
    {
        const float k = roundToWhole (x * invPi);
        const float r = (((x - k * piA) - k * piB) - k * piC) - k * piD;
        const float r2 = r * r;
        // Taylor to r^11 on |r| <= pi / 2: truncation below 6e-8.
        const float p = r + r * r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f
                        + r2 * (1.0f / 362880.0f + r2 * (-1.0f / 39916800.0f)))));
        // sin (r + k pi) = (-1)^k sin r
        return fromBits (toBits (p) ^ ((uint32_t) (int32_t) k << 31));
    }

    // ln b for a normal positive b: b = m 2^e with m in [sqrt 1/2, sqrt 2), and
    // ln m = 2 atanh ((m - 1) / (m + 1)) as a series.
    BRENVALE_ALWAYS_INLINE float log (float b) noexcept
    {
        const uint32_t bits = toBits (b);
        // Moves the mantissa into [sqrt 1/2, sqrt 2): 0x3f3504f3 is sqrt 1/2.
        const int32_t shifted = (int32_t) bits - 0x3f3504f3;
        const float e = (float) (shifted >> 23);
        const float m = fromBits ((uint32_t) ((shifted & 0x007fffff) + 0x3f3504f3));
        const float s = (m - 1.0f) / (m + 1.0f);
        const float s2 = s * s;
        const float series = 2.0f * s + 2.0f * s * s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f
                             + s2 * (1.0f / 9.0f + s2 * (1.0f / 11.0f)))));
        return e * ln2High + (e * ln2Low + series);
    }

    // b^p for a normal positive b, as e^(p ln b).
    BRENVALE_ALWAYS_INLINE float pow (float b, float p) noexcept
    {
        return exp (p * log (b));
    }

    BRENVALE_ALWAYS_INLINE bool isFinite (float x) noexcept
    {
        return (toBits (x) & 0x7f800000u) != 0x7f800000u;
    }
}
