#pragma once

#include <cstddef>
#include <vector>

// Measurements on rendered audio for the DSP tests.
class ToneProbe
{
public:
    // Amplitude of the component at hz in signal[begin, end) (Hann window, scaled so a
    // sine of amplitude A reads about A).
    static double amplitudeAt (const std::vector<float>& signal, double sampleRate, double hz,
                               std::size_t begin, std::size_t end);

    // Frequency of the strongest component between lo and hi Hz in signal[begin, end),
    // to a small fraction of a bin.
    static double peakFrequency (const std::vector<float>& signal, double sampleRate, double lo, double hi,
                                 std::size_t begin, std::size_t end);

    // Energy (sum of squares) of signal[begin, end).
    static double energy (const std::vector<float>& signal, std::size_t begin, std::size_t end);

    // Centre of gravity in samples of the squared signal in [begin, end).
    static double energyCentroid (const std::vector<float>& signal, std::size_t begin, std::size_t end);
};
