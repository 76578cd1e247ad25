#pragma once

#include <vector>

// One of the two cross-coupled lines of the delay/chorus stage: a power-of-two ring
// read with 4-point Catmull-Rom interpolation before the new sample is stored. Its
// output is the mean of the last two reads.
class FxDelayLine
{
public:
    // Allocates size samples (a power of two) and clears the line.
    explicit FxDelayLine (int size);

    void clear() noexcept;
    int getSize() const noexcept { return mask + 1; }

    // Reads delaySamples back, stores input, returns (current + previous read) / 2.
    float process (float input, double delaySamples) noexcept;

    // Catmull-Rom through data[j-1 ... j+2] (indices masked) at mu in 0..1 from j toward j+1.
    static float interpolate (const float* data, int mask, int j, float mu) noexcept
    {
        const float p0 = data[(j - 1) & mask];
        const float p1 = data[j & mask];
        const float p2 = data[(j + 1) & mask];
        const float p3 = data[(j + 2) & mask];
        return p1 + 0.5f * mu * (p2 - p0 + mu * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3
                                                  + mu * (3.0f * (p1 - p2) + p3 - p0)));
    }

private:
    std::vector<float> buffer;
    int mask;
    int writeIndex = 0;
    float currentOutput = 0.0f, previousOutput = 0.0f;
};
