#pragma once

// Pitch and level of rendered audio, precise to a fraction of a cent on steady tones.
// Header-only on the standard library, for the unit and the end-to-end tests alike.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace pitch
{
    struct Span
    {
        const float* data;
        size_t size;
    };

    // Samples from..from+length of x (clipped to x).
    inline Span window (const std::vector<float>& x, double fs, double fromSeconds, double lengthSeconds)
    {
        const auto from = std::min (x.size(), (size_t) std::max (0.0, fromSeconds * fs));
        const auto length = std::min (x.size() - from, (size_t) std::max (0.0, lengthSeconds * fs));
        return { x.data() + from, length };
    }

    // Window of `lengthSeconds` centred on `centreSeconds`.
    inline Span around (const std::vector<float>& x, double fs, double centreSeconds, double lengthSeconds)
    {
        return window (x, fs, centreSeconds - 0.5 * lengthSeconds, lengthSeconds);
    }

    // Amplitude of the sinusoid at f Hz: Hann-windowed DTFT of the span. The window
    // is applied in the frequency domain (three plain DTFTs), so no cosine per sample.
    inline double amplitudeAt (Span x, double fs, double f)
    {
        if (x.size < 2)
            return 0.0;

        const double twoPi = 6.283185307179586;
        const double binHz = fs / (double) x.size;
        std::complex<double> sums[3];
        const double freqs[3] = { f, f - binHz, f + binHz };

        for (int k = 0; k < 3; ++k)
        {
            const std::complex<double> step = std::polar (1.0, -twoPi * freqs[k] / fs);
            std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);
            for (size_t i = 0; i < x.size; ++i)
            {
                sum += (double) x.data[i] * phasor;
                phasor *= step;
                if ((i & 1023) == 1023)
                    phasor /= std::abs (phasor);
            }
            sums[k] = sum;
        }

        // Hann = 0.5 - 0.5 cos(2 pi i / n); the cosine shifts the spectrum by one bin.
        const std::complex<double> windowed = 0.5 * sums[0] - 0.25 * sums[1]
                                              - 0.25 * sums[2];
        return 2.0 * std::abs (windowed) / (0.5 * (double) x.size);
    }

    // Frequency of the strongest component in lo..hi: a scan in quarter main-lobe
    // steps, then a golden-section search around the best step.
    inline double peakIn (Span x, double fs, double lo, double hi)
    {
        const double step = 0.5 * fs / (double) std::max<size_t> (x.size, 1);
        double best = lo, bestAmp = -1.0;
        for (double f = lo; f <= hi; f += step)
        {
            const double a = amplitudeAt (x, fs, f);
            if (a > bestAmp)
            {
                bestAmp = a;
                best = f;
            }
        }

        const double ratio = 0.5 * (std::sqrt (5.0) - 1.0);
        double a = best - step, b = best + step;
        double c = b - ratio * (b - a), d = a + ratio * (b - a);
        double fc = amplitudeAt (x, fs, c), fd = amplitudeAt (x, fs, d);
        while (b - a > 1.0e-5)
        {
            if (fc > fd)
            {
                b = d; d = c; fd = fc;
                c = b - ratio * (b - a);
                fc = amplitudeAt (x, fs, c);
            }
            else
            {
                a = c; c = d; fc = fd;
                d = a + ratio * (b - a);
                fd = amplitudeAt (x, fs, d);
            }
        }
        return 0.5 * (a + b);
    }

    struct Fundamental
    {
        double hz = 0.0;
        double amplitude = 0.0;
        // Largest amplitude at hz / 2 or hz / 3 relative to the amplitude at hz: near 0
        // when hz is the fundamental, not a harmonic of a lower tone.
        double subharmonic = 0.0;
    };

    // The fundamental within expected * (1 +- range).
    inline Fundamental fundamentalNear (Span x, double fs, double expected, double range = 0.03)
    {
        Fundamental r;
        r.hz = peakIn (x, fs, expected * (1.0 - range), expected * (1.0 + range));
        r.amplitude = amplitudeAt (x, fs, r.hz);
        r.subharmonic = std::max (amplitudeAt (x, fs, r.hz / 2.0), amplitudeAt (x, fs, r.hz / 3.0))
                        / std::max (r.amplitude, 1.0e-30);
        return r;
    }

    inline double cents (double hz, double reference)
    {
        return 1200.0 * std::log2 (hz / reference);
    }

    inline double semitones (double hz, double reference)
    {
        return 12.0 * std::log2 (hz / reference);
    }

    inline double rms (Span x)
    {
        double sum = 0.0;
        for (size_t i = 0; i < x.size; ++i)
            sum += (double) x.data[i] * x.data[i];
        return std::sqrt (sum / (double) std::max<size_t> (x.size, 1));
    }

    inline float peak (Span x)
    {
        float p = 0.0f;
        for (size_t i = 0; i < x.size; ++i)
            p = std::max (p, std::abs (x.data[i]));
        return p;
    }

    // Pitch every `hop` seconds from `from` to `to`, each from a window of `length` seconds.
    inline std::vector<double> track (const std::vector<float>& x, double fs, double expected, double range,
                                      double from, double to, double hop, double length)
    {
        std::vector<double> hz;
        for (double t = from; t <= to + 1.0e-9; t += hop)
            hz.push_back (peakIn (around (x, fs, t, length), fs, expected * (1.0 - range), expected * (1.0 + range)));
        return hz;
    }

    // Amplitude of the sinusoid at f Hz in a series sampled at rate (plain DFT, mean removed).
    inline double seriesAmplitude (const std::vector<double>& series, double rate, double f)
    {
        double mean = 0.0;
        for (double v : series)
            mean += v;
        mean /= (double) std::max<size_t> (series.size(), 1);
        std::vector<float> centred;
        for (double v : series)
            centred.push_back ((float) (v - mean));
        return amplitudeAt ({ centred.data(), centred.size() }, rate, f);
    }
}
