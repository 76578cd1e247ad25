#pragma once

#include <cstdint>

// The logistic map x -> r x (1 - x), advanced once every period + 1 samples and held
// in between.
class LogisticMap
{
public:
    float getNextSample() noexcept;

    // Updates per second; a rate that is not above 0 becomes 0.01.
    void setRate (float newRate) noexcept;

    float growth = 0.0f;
    float value = 0.5f;
    float rate = 1.0f;
    int64_t period = 0;
    float sampleRate = 44100.0f;
    int64_t stepCounter = 0;
};
