/*
 * Checks RadixTwoFft and RealFft against a direct double-precision DFT computed in O(n²), on fixed
 * pseudo-random frames. The complex transform is tested in both directions. The real transform is
 * tested forward to its n/2+1 bins, and back from that one-sided spectrum to the real part only.
 */
#include "engine/RadixTwoFft.h"
#include "engine/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// With sign -1 this is the forward transform and with +1 the inverse, neither scaled by 1/n.
// (k*i)%n keeps the angle within one turn so large products lose no precision.
std::vector<std::complex<double>> naiveDft (const std::vector<std::complex<double>>& x, int sign)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i)
            out[k] += x[i] * std::polar (1.0, sign * twoPi * (double) ((k * i) % n) / (double) n);
    return out;
}

// A fixed seed makes every run use the same frame. Each step wraps mod 2^32, and the top 24 bits
// divided by 2^24 give [0, 1), shifted to [-0.5, 0.5).
std::vector<float> testFrame (int n)
{
    std::vector<float> x ((size_t) n);
    uint32_t state = 12345;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = (float) (state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}
}

TEST (Fft, ComplexTransformMatchesTheDftInBothDirections)
{
    const int n = 256;
    // testFrame(n + 7) starts with the same values as a, so reading it from index 7 gives the
    // imaginary part a shifted sequence rather than a copy of the real part.
    const auto a = testFrame (n), b = testFrame (n + 7);
    std::vector<std::complex<double>> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = { a[(size_t) i], b[(size_t) i + 7] };

    RadixTwoFft fft (n);
    for (int sign : { -1, 1 })
    {
        std::vector<float> re ((size_t) n), im ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = (float) x[(size_t) i].real();
            im[(size_t) i] = (float) x[(size_t) i].imag();
        }
        // The transform runs in place on separate real and imaginary arrays. Matching the unscaled
        // DFT in both directions shows neither direction divides by n.
        fft.perform (re.data(), im.data(), sign);
        const auto expected = naiveDft (x, sign);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_NEAR (re[(size_t) k], expected[(size_t) k].real(), 1e-4) << sign << " " << k;
            ASSERT_NEAR (im[(size_t) k], expected[(size_t) k].imag(), 1e-4) << sign << " " << k;
        }
    }
}

TEST (Fft, RealFrameForwardAndOneSidedInverse)
{
    const int n = 1024;
    const auto frame = testFrame (n);
    RealFft fft (n);

    // A real frame of 1024 yields 513 bins, 0 through n/2 inclusive.
    std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1);
    fft.forward (frame.data(), re.data(), im.data());

    std::vector<std::complex<double>> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = frame[(size_t) i];
    const auto spectrum = naiveDft (x, -1);
    for (int k = 0; k <= n / 2; ++k)
    {
        // The tolerance is looser than the complex test's because each bin sums 1024 float terms.
        ASSERT_NEAR (re[(size_t) k], spectrum[(size_t) k].real(), 1e-3) << k;
        ASSERT_NEAR (im[(size_t) k], spectrum[(size_t) k].imag(), 1e-3) << k;
    }

    // Inverse of a one-sided spectrum (bins above n/2 empty), real part only.
    std::vector<std::complex<double>> oneSided ((size_t) n);
    for (int k = 0; k <= n / 2; ++k)
        oneSided[(size_t) k] = { re[(size_t) k], im[(size_t) k] };
    // inverseRealPart treats the bins above n/2 as empty, adding no conjugate mirror, and the
    // output is the unscaled real part.
    const auto expected = naiveDft (oneSided, 1);
    std::vector<float> out ((size_t) n);
    fft.inverseRealPart (re.data(), im.data(), out.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (out[(size_t) i], expected[(size_t) i].real(), 1e-3) << i;
}
