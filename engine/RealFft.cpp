#include "engine/RealFft.h"

#include <cmath>

RealFft::RealFft (int sizeToUse)
    : size (sizeToUse),
      half (sizeToUse / 2),
      halfFft (sizeToUse / 2),
      twiddleRe ((size_t) sizeToUse / 2),
      twiddleIm ((size_t) sizeToUse / 2),
      bufferRe ((size_t) sizeToUse / 2),
      bufferIm ((size_t) sizeToUse / 2)
{
    const double twoPi = 6.283185307179586476925286766559;
    for (int k = 0; k < half; ++k)
    {
        twiddleRe[(size_t) k] = (float) std::cos (twoPi * k / size);
        twiddleIm[(size_t) k] = (float) -std::sin (twoPi * k / size);
    }
}

void RealFft::forward (const float* input, float* re, float* im) noexcept
{
    for (int n = 0; n < half; ++n)
    {
        bufferRe[(size_t) n] = input[2 * n];
        bufferIm[(size_t) n] = input[2 * n + 1];
    }

    halfFft.perform (bufferRe.data(), bufferIm.data(), -1);

    // X_k = E_k + W^k O_k with E_k = (Z_k + Z*_(h-k)) / 2, O_k = (Z_k - Z*_(h-k)) / 2i.
    re[0] = bufferRe[0] + bufferIm[0];
    im[0] = 0.0f;
    re[half] = bufferRe[0] - bufferIm[0];
    im[half] = 0.0f;

    for (int k = 1; k < half; ++k)
    {
        const float zr = bufferRe[(size_t) k], zi = bufferIm[(size_t) k];
        const float cr = bufferRe[(size_t) (half - k)], ci = -bufferIm[(size_t) (half - k)];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float or_ = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const float wr = twiddleRe[(size_t) k], wi = twiddleIm[(size_t) k];
        re[k] = er + wr * or_ - wi * oi;
        im[k] = ei + wr * oi + wi * or_;
    }
}

void RealFft::inverseRealPart (const float* re, const float* im, float* output) noexcept
{
    // The Hermitian extension H of the one-sided spectrum X has the same real inverse:
    // H_0 = Re X_0, H_h = Re X_h, H_k = X_k / 2 between. With G_k = H*_(h-k):
    // Z_k = (H_k + G_k) + i e^+i2pik/size (H_k - G_k), and z = inverse (Z) interleaves
    // the even and odd output samples.
    bufferRe[0] = re[0] + re[half];
    bufferIm[0] = re[0] - re[half];

    for (int k = 1; k < half; ++k)
    {
        const float hr = 0.5f * re[k], hi = 0.5f * im[k];
        const float gr = 0.5f * re[half - k], gi = -0.5f * im[half - k];
        const float dr = hr - gr, di = hi - gi;
        const float wr = twiddleRe[(size_t) k], wi = -twiddleIm[(size_t) k];
        const float tr = wr * dr - wi * di, ti = wr * di + wi * dr;
        bufferRe[(size_t) k] = hr + gr - ti;
        bufferIm[(size_t) k] = hi + gi + tr;
    }

    halfFft.perform (bufferRe.data(), bufferIm.data(), 1);

    for (int n = 0; n < half; ++n)
    {
        output[2 * n] = bufferRe[(size_t) n];
        output[2 * n + 1] = bufferIm[(size_t) n];
    }
}
