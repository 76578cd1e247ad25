/*
 * Measures rendered test signals with static, stateless functions. amplitudeAt correlates a
 * Hann-windowed slice with a complex exponential at any frequency, so it acts as a single DFT bin
 * that need not lie on the bin grid. peakFrequency scans that amplitude in quarter-bin steps and
 * then refines the best point with a golden-section search. energy and energyCentroid sum squared
 * samples, clipping end to the signal's size.
 */
#include "tests/unit/ToneProbe.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

double ToneProbe::amplitudeAt (const std::vector<float>& signal, double sampleRate, double hz,
                                   size_t begin, size_t end)
{
    const size_t n = end - begin;
    const std::complex<double> step = std::polar (1.0, -twoPi * hz / sampleRate);
    std::complex<double> rotor (1.0, 0.0), sum (0.0, 0.0);
    double windowSum = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n);
        sum += w * (double) signal[begin + i] * rotor;
        windowSum += w;
        rotor *= step;
        // Rounding in the repeated complex multiply makes the rotor's magnitude drift from 1, so
        // it is renormalised every 1024 samples.
        if ((i & 1023) == 0)
            rotor /= std::abs (rotor);
    }

    // A real sine of amplitude A puts A/2 into this bin, and the window weights it by windowSum.
    // Doubling and dividing by windowSum therefore reads about A.
    return 2.0 * std::abs (sum) / windowSum;
}

double ToneProbe::peakFrequency (const std::vector<float>& signal, double sampleRate, double lo, double hi,
                                     size_t begin, size_t end)
{
    // Quarter of a bin. For example, 4410 samples at 44100 Hz give a 10 Hz bin and a 2.5 Hz step.
    const double step = sampleRate / (double) (end - begin) / 4.0;
    double best = lo, bestAmplitude = -1.0;
    for (double f = lo; f <= hi; f += step)
    {
        const double a = amplitudeAt (signal, sampleRate, f, begin, end);
        if (a > bestAmplitude)
        {
            bestAmplitude = a;
            best = f;
        }
    }

    // Golden-section search inside the coarse step around the best point.
    const double ratio = 0.6180339887498949;
    // The true peak lies within one coarse step of the best grid point. Each iteration keeps one
    // interior point and its amplitude, so only one new amplitudeAt call is made per loop.
    double a = best - step, b = best + step;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = amplitudeAt (signal, sampleRate, c, begin, end);
    double fd = amplitudeAt (signal, sampleRate, d, begin, end);
    // Stops once the bracket is narrower than 1e-4 Hz.
    while (b - a > 1e-4)
    {
        if (fc > fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = amplitudeAt (signal, sampleRate, c, begin, end);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = amplitudeAt (signal, sampleRate, d, begin, end);
        }
    }
    return 0.5 * (a + b);
}

double ToneProbe::energy (const std::vector<float>& signal, size_t begin, size_t end)
{
    double e = 0.0;
    for (size_t i = begin; i < std::min (end, signal.size()); ++i)
        e += (double) signal[i] * signal[i];
    return e;
}

double ToneProbe::energyCentroid (const std::vector<float>& signal, size_t begin, size_t end)
{
    double weighted = 0.0, total = 0.0;
    for (size_t i = begin; i < std::min (end, signal.size()); ++i)
    {
        const double e = (double) signal[i] * signal[i];
        weighted += e * (double) i;
        total += e;
    }
    // -1 marks a range with no energy, including an empty one.
    return total > 0.0 ? weighted / total : -1.0;
}
