#pragma once

#include <vector>

// A Choir Room voice's delay line: writes its input, then reads it back with linear
// interpolation a fractional number of samples later. Its length is a power of two
// sized for the longest delay at the prepared rate.
class ChoirDelayLine
{
public:
    // Allocates room for delays up to maxDelaySamples and clears the line.
    void prepare (int maxDelaySamples);
    void clear() noexcept;

    int getSize() const noexcept { return (int) buffer.size(); }

    // Stores input and returns the line delayed by delaySamples (at least 0; clamped
    // to what the line holds).
    float process (float input, float delaySamples) noexcept;

private:
    std::vector<float> buffer;
    int mask = 0;
    int writeIndex = 0;
};
