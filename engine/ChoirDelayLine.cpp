/*
 * Fractional delay line on a power-of-two ring buffer, so every index wraps with a mask.
 */
#include "engine/ChoirDelayLine.h"

#include <algorithm>
#include <cmath>

void ChoirDelayLine::prepare (int maxDelaySamples)
{
    int size = 1;
    // Leaves room for the interpolation's older tap; for example, 1000 gives 1024.
    while (size < maxDelaySamples + 2)
        size <<= 1;

    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void ChoirDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float ChoirDelayLine::process (float input, float delaySamples) noexcept
{
    buffer[(size_t) writeIndex] = input;

    // The input is written first, so a delay of 0 returns it.
    const float d = std::clamp (delaySamples, 0.0f, (float) (mask - 1));
    const int whole = (int) d;
    const float frac = d - (float) whole;
    const float newer = buffer[(size_t) ((writeIndex - whole) & mask)];
    const float older = buffer[(size_t) ((writeIndex - whole - 1) & mask)];

    writeIndex = (writeIndex + 1) & mask;
    return newer * (1.0f - frac) + older * frac;
}
