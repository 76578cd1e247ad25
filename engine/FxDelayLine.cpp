/*
 * Reads a ring of power-of-two size at a fractional delay before writing each input. The returned
 * value averages the current read with the one before it.
 */
#include "engine/FxDelayLine.h"

#include <algorithm>
#include <cmath>

namespace
{
float flushed (float v) noexcept
{
    return std::abs (v) <= 1e-9f ? 0.0f : v;
}
}

FxDelayLine::FxDelayLine (int size)
    : buffer ((size_t) size, 0.0f), mask (size - 1)
{
}

void FxDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    currentOutput = previousOutput = 0.0f;
}

float FxDelayLine::process (float input, double delaySamples) noexcept
{
    previousOutput = flushed (currentOutput);

    double position = writeIndex - delaySamples;
    // A single wrap suffices while delaySamples is at most the size: writeIndex 10 and delay 100.5
    // on 131072 give 130981.5.
    if (position < 0.0)
        position += mask + 1;

    const int whole = (int) position; // position >= 0
    currentOutput = flushed (interpolate (buffer.data(), mask, whole, (float) (position - whole)));

    buffer[(size_t) writeIndex] = input;
    writeIndex = (writeIndex + 1) & mask;

    return (currentOutput + previousOutput) * 0.5f;
}
