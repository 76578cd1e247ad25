/*
 * Measures test signals in four ways: an averaged power spectrum with band sums, band densities
 * and a dB-per-octave slope read from it; the amplitude of a single tone; and the lag of the
 * strongest autocorrelation. powerSpectrum returns 2^(order-1)+1 bins, and the band functions work
 * out the bin width from that size alone, so they must be given the spectrum together with the
 * sample rate it was measured at. The tone and autocorrelation functions work on the raw samples.
 */
#pragma once

// Small spectral and timing measurements for the DSP tests.

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace measure
{
    // Welch power spectrum: Hann-windowed frames of 2^order samples, half overlap,
    // averaged. Bin k lies at k * fs / 2^order.
    inline std::vector<double> powerSpectrum (const std::vector<float>& x, int order)
    {
        // The FFT buffer holds 2n floats because the frequency-only transform needs that much
        // working space. Only the first n/2+1 magnitudes are read back.
        const int n = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> frame ((size_t) (2 * n));
        std::vector<double> power ((size_t) (n / 2 + 1), 0.0);
        int frames = 0;

        // Frames start every n/2 samples. A partial frame at the end is dropped, and a signal
        // shorter than n gives no frames at all.
        for (size_t start = 0; start + (size_t) n <= x.size(); start += (size_t) n / 2)
        {
            // The last transform left its output in the buffer, so the buffer is cleared before
            // the next windowed frame is written.
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < n; ++i)
            {
                // This is a periodic Hann window because it divides by n, not n-1.
                const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
                frame[(size_t) i] = (float) (w * x[start + (size_t) i]);
            }
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * (double) frame[k];
            ++frames;
        }

        // max(1, frames) keeps the average defined, so an input with no frames returns all zeros.
        for (auto& p : power)
            p /= std::max (1, frames);
        return power;
    }

    // Summed power of the bins whose centre lies in lo..hi Hz.
    inline double bandPower (const std::vector<double>& spectrum, double fs, double lo, double hi)
    {
        // The size is n/2+1, so n is 2(size-1). For example, order 12 gives 2049 bins, and at fs
        // 48000 a bin is 48000/4096, about 11.72 Hz wide.
        const double binWidth = fs / (2.0 * (double) (spectrum.size() - 1));
        double sum = 0.0;
        for (size_t k = 0; k < spectrum.size(); ++k)
        {
            const double f = (double) k * binWidth;
            // Both band edges are inclusive, so a bin exactly on an edge shared by two bands
            // counts in both.
            if (f >= lo && f <= hi)
                sum += spectrum[k];
        }
        return sum;
    }

    // Mean power per bin in lo..hi Hz.
    inline double bandDensity (const std::vector<double>& spectrum, double fs, double lo, double hi)
    {
        const double binWidth = fs / (2.0 * (double) (spectrum.size() - 1));
        double sum = 0.0;
        int count = 0;
        for (size_t k = 0; k < spectrum.size(); ++k)
        {
            const double f = (double) k * binWidth;
            if (f >= lo && f <= hi)
            {
                sum += spectrum[k];
                ++count;
            }
        }
        // A band with no bin centre inside it gives 0.
        return sum / std::max (1, count);
    }

    // Least-squares slope of the power density in dB per octave over octave bands
    // from lo up to hi.
    inline double slopePerOctave (const std::vector<double>& spectrum, double fs, double lo, double hi)
    {
        std::vector<double> xs, ys;
        // f doubles from lo for as long as the band top 2f stays within hi, with a small tolerance
        // for rounding. With lo 100 and hi 1600 this gives four bands: 100-200, 200-400, 400-800
        // and 800-1600.
        for (double f = lo; f * 2.0 <= hi * 1.0001; f *= 2.0)
        {
            // x is log2 of the band's geometric centre, so one unit of x is one octave and the
            // slope comes out directly in dB per octave.
            xs.push_back (std::log2 (f * std::sqrt (2.0)));
            ys.push_back (10.0 * std::log10 (bandDensity (spectrum, fs, f, 2.0 * f)));
        }
        const double n = (double) xs.size();
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < xs.size(); ++i)
        {
            sx += xs[i];
            sy += ys[i];
            sxx += xs[i] * xs[i];
            sxy += xs[i] * ys[i];
        }
        // This is the ordinary least-squares slope, so it needs at least two bands.
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }

    // Amplitude of the component at freq Hz (Hann-windowed single-bin DFT of the whole signal).
    inline double toneAmplitude (const std::vector<float>& x, double fs, double freq)
    {
        const size_t n = x.size();
        double re = 0.0, im = 0.0, windowSum = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n);
            const double phase = 2.0 * juce::MathConstants<double>::pi * freq * (double) i / fs;
            re += w * x[i] * std::cos (phase);
            im -= w * x[i] * std::sin (phase);
            windowSum += w;
        }
        // Dividing by the window sum and doubling for the one-sided spectrum makes a sine of
        // amplitude 0.5 read as about 0.5, even when freq is not a bin centre.
        return 2.0 * std::sqrt (re * re + im * im) / windowSum;
    }

    // Lag in minLag..maxLag with the largest normalised autocorrelation, refined by a
    // parabola through its neighbours.
    inline double autocorrelationPeak (const std::vector<float>& x, int minLag, int maxLag, double* peakValue = nullptr)
    {
        // Each lag is normalised by the energy of both overlapping segments. The 1e-30 term makes
        // silence give 0 instead of dividing by zero.
        auto corr = [&x] (int lag)
        {
            double sum = 0.0, e0 = 0.0, e1 = 0.0;
            for (size_t i = 0; i + (size_t) lag < x.size(); ++i)
            {
                sum += (double) x[i] * x[i + (size_t) lag];
                e0 += (double) x[i] * x[i];
                e1 += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
            }
            return sum / std::sqrt (e0 * e1 + 1e-30);
        };

        int best = minLag;
        // The start value -2 lies below any normalised correlation, so the first lag is always
        // taken. The strict > below keeps the smallest lag when values tie.
        double bestValue = -2.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double c = corr (lag);
            if (c > bestValue)
            {
                bestValue = c;
                best = lag;
            }
        }
        if (peakValue != nullptr)
            *peakValue = bestValue;

        // Fitting a parabola through the neighbours puts the vertex at 0.5(a-c)/(a-2b+c). For
        // example, a=0.8, b=1.0, c=0.9 shifts the result 0.167 toward the larger neighbour. A flat
        // neighbourhood returns the integer lag.
        const double a = corr (best - 1), b = bestValue, c = corr (best + 1);
        const double denominator = a - 2.0 * b + c;
        return best + (std::abs (denominator) > 1e-12 ? 0.5 * (a - c) / denominator : 0.0);
    }

    // The input is a power ratio, so the conversion uses 10·log10. A ratio of 2 gives about 3.01
    // dB.
    inline double toDb (double powerRatio)
    {
        return 10.0 * std::log10 (powerRatio);
    }
}
