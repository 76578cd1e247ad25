#pragma once

#include "engine/RadixTwoFft.h"

#include <vector>

// FFT of a real frame through a complex FFT of half the size (even samples as real
// parts, odd as imaginary), no normalisation. The inverse returns the real part of the
// inverse transform of a one-sided spectrum (bins 0 ... size / 2, the rest taken as 0),
// which is what overlap-add synthesis needs.
class RealFft
{
public:
    explicit RealFft (int size);

    int getSize() const noexcept { return size; }

    // input: size samples; re, im: size / 2 + 1 bins of e^-i... transform.
    void forward (const float* input, float* re, float* im) noexcept;

    // re, im: size / 2 + 1 bins; output: size samples of Re(sum_k X_k e^+i2pikn/size).
    void inverseRealPart (const float* re, const float* im, float* output) noexcept;

private:
    int size, half;
    RadixTwoFft halfFft;
    std::vector<float> twiddleRe, twiddleIm; // e^-i2pik/size, k < size / 2
    std::vector<float> bufferRe, bufferIm;
};
