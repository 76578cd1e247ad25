/*
 * Performs an in-place radix-2 decimation-in-time complex FFT of one fixed power-of-two size. The
 * constructor builds the bit-reversal permutation and the per-stage twiddle tables once. perform
 * then reorders the arrays, runs the length-2 and length-4 stages inline with their trivial
 * twiddles, and sends every longer stage through butterflies. A negative sign selects the forward
 * twiddles; any other value selects the inverse ones. Neither direction applies any scaling.
 */
#include "engine/RadixTwoFft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace
{
// One group of butterflies: a += w * b, b = a - w * b, for n contiguous pairs.
void butterflies (float* __restrict aRe, float* __restrict aIm, float* __restrict bRe, float* __restrict bIm,
                  const float* __restrict wr, const float* __restrict wi, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        // (tr, ti) is w * b; the __restrict qualifiers rely on the a and b runs not overlapping,
        // which holds because perform passes them half apart.
        const float tr = wr[k] * bRe[k] - wi[k] * bIm[k];
        const float ti = wr[k] * bIm[k] + wi[k] * bRe[k];
        bRe[k] = aRe[k] - tr;
        bIm[k] = aIm[k] - ti;
        aRe[k] += tr;
        aIm[k] += ti;
    }
}
}

RadixTwoFft::RadixTwoFft (int sizeToUse)
    : size (sizeToUse),
      bitReversed ((size_t) sizeToUse),
      twiddleRe ((size_t) sizeToUse),
      twiddleImForward ((size_t) sizeToUse),
      twiddleImInverse ((size_t) sizeToUse)
{
    // The bit-reversal and stage loops below only work for a power of two of at least 2.
    assert (size >= 2 && (size & (size - 1)) == 0);

    int bits = 0;
    // bits ends as log2(size), e.g. 3 for size 8.
    while ((1 << bits) < size)
        ++bits;

    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        // Mirrors the low bits of i: for size 8, i = 1 (001) gives 4 (100), and i = 6 (110) gives
        // 3 (011).
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                r |= 1 << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    const double pi = 3.14159265358979323846;
    for (int half = 1; half < size; half <<= 1)
    {
        for (int k = 0; k < half; ++k)
        {
            const double angle = pi * k / half;
            // Stage tables are packed back to back: half 1 uses entry 0, half 2 uses entries 1–2,
            // and half 4 uses entries 3–6, so size - 1 slots are filled; half 4, k 1 lands at
            // index 4 with angle pi/4.
            const auto index = (size_t) (half - 1 + k);
            twiddleRe[index] = (float) std::cos (angle);
            twiddleImForward[index] = (float) -std::sin (angle);
            twiddleImInverse[index] = (float) std::sin (angle);
        }
    }
}

void RadixTwoFft::perform (float* re, float* im, int sign) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        const int j = bitReversed[(size_t) i];
        // Swapping only when i < j exchanges each pair once; a second swap would undo the first.
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    // Length-2 butterflies need no twiddles.
    for (int a = 0; a < size; a += 2)
    {
        const float tr = re[a + 1], ti = im[a + 1];
        re[a + 1] = re[a] - tr;
        im[a + 1] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
    }

    // Length-4 butterflies: the twiddles are 1 and -+i.
    if (size >= 4)
    {
        const float s = sign < 0 ? 1.0f : -1.0f; // w1 * b = (s * b.im, -s * b.re)
        for (int a = 0; a < size; a += 4)
        {
            const float t0r = re[a + 2], t0i = im[a + 2];
            const float t1r = s * im[a + 3], t1i = -s * re[a + 3];
            re[a + 2] = re[a] - t0r;
            im[a + 2] = im[a] - t0i;
            re[a] += t0r;
            im[a] += t0i;
            re[a + 3] = re[a + 1] - t1r;
            im[a + 3] = im[a + 1] - t1i;
            re[a + 1] += t1r;
            im[a + 1] += t1i;
        }
    }

    const float* twiddleIm = sign < 0 ? twiddleImForward.data() : twiddleImInverse.data();

    for (int half = 4; half < size; half <<= 1)
    {
        // Offsetting by half - 1 reaches this stage's packed twiddles, matching the constructor's
        // layout.
        const float* wr = twiddleRe.data() + half - 1;
        const float* wi = twiddleIm + half - 1;

        for (int start = 0; start < size; start += 2 * half)
            butterflies (re + start, im + start, re + start + half, im + start + half, wr, wi, half);
    }
}
