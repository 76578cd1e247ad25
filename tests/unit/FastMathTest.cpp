/*
 * Measures the fast math functions against the standard library in double precision: relative
 * error over the ranges the voice uses, error beside sine's zeros and across a grid for pow, exact
 * values and limits, and, when wide vectors are built in, bit equality between a vectorized loop
 * and scalar calls. worstRelativeError gives every case the same 400001 even points and 400000
 * seeded random points, and returns the largest error with the input that caused it, which the
 * failure message prints.
 */
#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
    // Largest relative error of a fast function against the library's double-precision
    // one over [lo, hi]: an even grid plus random points, both ends included.
    struct Worst
    {
        double error = 0.0;
        float at = 0.0f;
    };

    Worst worstRelativeError (const std::function<float (float)>& fast, const std::function<double (double)>& library,
                              float lo, float hi)
    {
        Worst worst;
        const auto check = [&] (float x)
        {
            const double reference = library ((double) x);
            // The floor of 1e-30 keeps the division defined where the reference is exactly zero,
            // as at exp's partners expm1, tanh and sin at x = 0; a fast result of exactly zero
            // there still scores 0.
            const double error = std::abs ((double) fast (x) - reference) / std::max (std::abs (reference), 1.0e-30);
            if (! (error <= worst.error)) // also records a NaN
            {
                worst.error = error;
                worst.at = x;
            }
        };

        // With i running to steps inclusive, i = 0 gives lo and i = steps gives hi; for lo = -1,
        // hi = 1 the midpoint i = 200000 lands on 0.
        constexpr int steps = 400000;
        for (int i = 0; i <= steps; ++i)
            check (lo + (hi - lo) * (float) i / (float) steps);

        // A fixed seed makes the random points the same on every run, so a reported worst x can be
        // reproduced.
        std::mt19937 random (12345);
        std::uniform_real_distribution<float> anywhere (lo, hi);
        for (int i = 0; i < 400000; ++i)
            check (anywhere (random));
        return worst;
    }
}

// Each function over the range the voice feeds it, with the bound the header states.
TEST (FastMath, RelativeErrorAgainstTheLibraryOverTheVoicesRanges)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> fast;
        std::function<double (double)> library;
        float lo, hi;
        double bound;
    };

    // The separate near-0 cases matter because the wide grids are too coarse there: over [-87, 88]
    // the even spacing is 175 / 400000, about 4.4e-4, so the small x where expm1, tanh and sin are
    // close to x are barely sampled. exp's ends keep results inside float: e^88 is about 1.65e38,
    // under the largest float.
    const Case cases[] = {
        { "exp", [] (float x) { return fastmath::exp (x); }, [] (double x) { return std::exp (x); }, -87.0f, 88.0f, 5.0e-7 },
        { "exp near 0", [] (float x) { return fastmath::exp (x); }, [] (double x) { return std::exp (x); }, -1.0f, 1.0f, 5.0e-7 },
        { "expm1", [] (float x) { return fastmath::expm1 (x); }, [] (double x) { return std::expm1 (x); }, -87.0f, 88.0f, 5.0e-7 },
        { "expm1 near 0", [] (float x) { return fastmath::expm1 (x); }, [] (double x) { return std::expm1 (x); }, -1.0e-3f, 1.0e-3f, 5.0e-7 },
        { "tanh", [] (float x) { return fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }, -20.0f, 20.0f, 5.0e-7 },
        { "tanh near 0", [] (float x) { return fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }, -1.0e-3f, 1.0e-3f, 5.0e-7 },
        { "sin", [] (float x) { return fastmath::sin (x); }, [] (double x) { return std::sin (x); }, -64.0f, 64.0f, 5.0e-7 },
        { "sin near 0", [] (float x) { return fastmath::sin (x); }, [] (double x) { return std::sin (x); }, -1.0e-3f, 1.0e-3f, 5.0e-7 },
        { "log", [] (float x) { return fastmath::log (x); }, [] (double x) { return std::log (x); }, 1.0f / 16.0f, 16.0f, 5.0e-7 },
    };

    for (const auto& c : cases)
    {
        const auto worst = worstRelativeError (c.fast, c.library, c.lo, c.hi);
        EXPECT_LT (worst.error, c.bound) << c.name << " at x = " << worst.at;
    }
}

TEST (FastMath, SinNearItsZerosAndPowOverItsRange)
{
    // Near n pi the value is tiny: the error stays relative to it.
    for (int n = -20; n <= 20; ++n)
    {
        // Rounding n pi to float gives a point beside the true zero, and its neighbours from
        // nextafter lie further off, so sin there is small and a fixed relative bound demands
        // accurate argument reduction; n = 0 yields 0 itself, skipped below to avoid dividing by
        // zero.
        const float zero = (float) (n * M_PI);
        for (float x : { std::nextafter (zero, -100.0f), zero, std::nextafter (zero, 100.0f) })
        {
            if (x == 0.0f)
                continue;
            const double reference = std::sin ((double) x);
            EXPECT_LT (std::abs (fastmath::sin (x) - reference) / std::abs (reference), 5.0e-7) << "x = " << x;
        }
    }

    double worst = 0.0;
    for (int i = 0; i <= 600; ++i)
        for (int j = 0; j <= 100; ++j)
        {
            // b runs from 1/16 to 16 in 601 steps even in log2, p from 0 to 1 in hundredths; for
            // example i = 300 gives b = 1 and j = 50 gives p = 0.5.
            const float b = std::pow (2.0f, -4.0f + 8.0f * (float) i / 600.0f), p = (float) j / 100.0f;
            const double reference = std::pow ((double) b, (double) p);
            worst = std::max (worst, std::abs (fastmath::pow (b, p) - reference) / reference);
        }
    EXPECT_LT (worst, 1.0e-6);
}

// The edges the voice relies on: exact values where the library gives them, overflow
// and underflow like the library, the sign of zero, and saturation.
TEST (FastMath, ExactPointsAndLimits)
{
    EXPECT_EQ (fastmath::exp (0.0f), 1.0f);
    EXPECT_EQ (fastmath::expm1 (0.0f), 0.0f);
    EXPECT_EQ (fastmath::tanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (fastmath::tanh (-0.0f)));
    EXPECT_EQ (fastmath::sin (0.0f), 0.0f);
    EXPECT_EQ (fastmath::log (1.0f), 0.0f);
    EXPECT_EQ (fastmath::pow (3.7f, 0.0f), 1.0f);

    EXPECT_EQ (fastmath::exp (-100.0f), 0.0f);
    // e^100 is about 2.7e43, beyond the largest float, so the library gives infinity.
    EXPECT_EQ (fastmath::exp (100.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ (fastmath::expm1 (-100.0f), -1.0f);
    // 1 - tanh(9.5) is about 1.1e-8, less than half the spacing of floats just below 1, so the
    // correctly rounded result is already exactly 1.
    for (float x : { 9.5f, 20.0f, 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (fastmath::tanh (x), 1.0f);
        EXPECT_EQ (fastmath::tanh (-x), -1.0f);
    }

    EXPECT_TRUE (fastmath::isFinite (1.0e38f));
    EXPECT_FALSE (fastmath::isFinite (std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (fastmath::isFinite (std::numeric_limits<float>::quiet_NaN()));
}

#if BRENVALE_WIDE_VECTORS
namespace
{
    enum class Function { exp, expm1, tanh, sin, pow };

    // The target attribute lets the compiler build these loops with 8-wide instructions, while
    // oneAtATime below is built without it.
    BRENVALE_WIDE_TARGET void wideLoop (Function f, const float* in, float* out, int n)
    {
        switch (f)
        {
            case Function::exp:   for (int i = 0; i < n; ++i) out[i] = fastmath::exp (in[i]); break;
            case Function::expm1: for (int i = 0; i < n; ++i) out[i] = fastmath::expm1 (in[i]); break;
            case Function::tanh:  for (int i = 0; i < n; ++i) out[i] = fastmath::tanh (in[i]); break;
            case Function::sin:   for (int i = 0; i < n; ++i) out[i] = fastmath::sin (in[i]); break;
            // The base 1 + |x| * 0.1 stays between 1 and 7 for inputs in [-60, 60], so pow always
            // gets a positive base.
            case Function::pow:   for (int i = 0; i < n; ++i) out[i] = fastmath::pow (1.0f + std::abs (in[i]) * 0.1f, 0.7f); break;
        }
    }

    // Kept out of line so each value comes from a separate scalar call, not from a copy the
    // compiler could merge into a vectorized loop.
    [[gnu::noinline]] float oneAtATime (Function f, float x)
    {
        switch (f)
        {
            case Function::exp:   return fastmath::exp (x);
            case Function::expm1: return fastmath::expm1 (x);
            case Function::tanh:  return fastmath::tanh (x);
            case Function::sin:   return fastmath::sin (x);
            case Function::pow:   return fastmath::pow (1.0f + std::abs (x) * 0.1f, 0.7f);
        }
        return 0.0f;
    }
}

// The loops of the voice have a second compiled variant on 8-wide vectors: it must give the
// scalar results to the bit, so that a processor's vector width never changes the sound.
TEST (FastMath, WideLoopsGiveTheScalarResultsToTheBit)
{
    if (! fastmath::wideVectorsAvailable())
        GTEST_SKIP() << "no 8-wide vectors on this processor";

    // 4099 is 512 * 8 + 3, so the wide loop also has to finish a tail of 3 shorter than one
    // vector.
    std::vector<float> in (4099), out (in.size());
    std::mt19937 random (99);
    std::uniform_real_distribution<float> anywhere (-60.0f, 60.0f);
    for (auto& x : in)
        x = anywhere (random);

    for (const auto f : { Function::exp, Function::expm1, Function::tanh, Function::sin, Function::pow })
    {
        wideLoop (f, in.data(), out.data(), (int) in.size());
        // Comparing toBits results rather than float values means results that compare equal as
        // floats but differ in bits, such as +0 and -0, still fail; ASSERT stops at the first
        // mismatch.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (fastmath::toBits (out[i]), fastmath::toBits (oneAtATime (f, in[i]))) << "x = " << in[i];
    }
}
#endif
