#pragma once

#include <vector>

// In-place radix-2 complex FFT on split real/imaginary arrays, no normalisation.
// Sign -1 is the forward transform (kernel e^-i...), +1 the inverse. The bit-reversal
// order and every stage's twiddle factors are tabulated once for the size (each stage
// contiguous, so the butterfly loops vectorise); a transform computes no trigonometry.
class RadixTwoFft
{
public:
    explicit RadixTwoFft (int size);

    int getSize() const noexcept { return size; }

    // re and im hold size values each.
    void perform (float* re, float* im, int sign) const noexcept;

private:
    int size;
    std::vector<int> bitReversed;
    // Stage with half-length h (h = 1, 2, 4 ...) keeps its h factors at offset h - 1.
    std::vector<float> twiddleRe, twiddleImForward, twiddleImInverse;
};
