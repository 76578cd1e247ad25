#pragma once

#include <cstdint>

// x <- r * x * (1 - x), held for period + 1 samples between updates.
class LogisticMap
{
public:
    float getNextSample() noexcept;

    // Updates per second; a rate that is not above 0 becomes 0.01.
    void setRate (float newRate) noexcept;

    float r = 0.0f;
    float x = 0.5f;
    float rate = 1.0f;
    int64_t period = 0;
    float sampleRate = 44100.0f;
    int64_t stepCounter = 0;
};
