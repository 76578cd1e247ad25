#pragma once

#include <cstdint>

// Attack/decay/sustain/release generator: linear attack, decay and release that
// head for a target beyond their goal (the target-ratio law), a sustain level that
// glides, an output gain that glides to the velocity gain, and an optional
// attack/decay loop. A plain value class owned by one thread; the envelope-curve
// display sets the fields directly and calls updateDerivedValues.
class VoiceEnvelope
{
public:
    enum class State : int { attack = 0, decay = 1, sustain = 2, release = 3, idle = 4 };

    VoiceEnvelope() noexcept { updateDerivedValues(); }

    // Rate not above 0 becomes 44100. Returns to idle at level 0.
    void prepare (float sampleRate) noexcept;

    // Called once per block by the processor; running stages follow at once.
    void setParameters (float attackSeconds, float decaySeconds, float sustain, float releaseSeconds,
                        float velocitySensitivity, bool loop, int loopLimitCount) noexcept;

    void noteOn (int velocityByte) noexcept;
    void noteOff() noexcept;

    float getNextSample() noexcept
    {
        if (currentSustain < sustainLevel)
            currentSustain = sustainLevel - currentSustain <= sustainSlew ? sustainLevel : currentSustain + sustainSlew;
        else if (currentSustain > sustainLevel)
            currentSustain = currentSustain - sustainLevel <= sustainSlew ? sustainLevel : currentSustain - sustainSlew;

        float value = 0.0f;

        switch (state)
        {
            case State::attack:
                level += attackIncrement;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    state = State::decay;
                }
                value = level;
                break;

            case State::decay:
                level = level * decayCoefficient + decayOffset;
                if (level <= currentSustain)
                {
                    if (loopEnabled && loopCounter < loopLimit)
                    {
                        ++loopCounter;
                        state = State::attack;
                    }
                    else
                    {
                        level = currentSustain;
                        state = currentSustain <= idleThreshold ? State::idle : State::sustain;
                    }
                }
                value = level;
                break;

            case State::sustain:
                level = currentSustain;
                value = level;
                break;

            case State::release:
                level = level * releaseCoefficient + releaseOffset;
                if (level <= idleThreshold)
                {
                    level = 0.0f;
                    state = State::idle;
                }
                value = level;
                break;

            case State::idle:
                return 0.0f;
        }

        if (gain < gainTarget)
            gain = gainTarget - gain <= gainSlew ? gainTarget : gain + gainSlew;
        else if (gain > gainTarget)
            gain = gain - gainTarget <= gainSlew ? gainTarget : gain - gainSlew;

        return value * gain;
    }

    State getState() const noexcept { return state; }
    bool isIdle() const noexcept { return state == State::idle; }

    // Holding a settled sustain: every further sample gives the same value and leaves the
    // state as it is, until a setting or a note changes.
    bool isSteady() const noexcept
    {
        return state == State::sustain && currentSustain == sustainLevel && gain == gainTarget && level == currentSustain;
    }

    // Attack increment, decay and release coefficients and offsets, and sustain
    // slew from the times, the sustain level, the target ratio and the sample rate.
    void updateDerivedValues() noexcept;

    float idleThreshold = 0.0001f;
    float attackTime = 0.001f;
    float decayTime = 0.1f;
    float sustainLevel = 1.0f;
    float releaseTime = 0.5f;
    float sampleRate = 44100.0f;
    float targetRatio = 0.032f;
    float attackIncrement = 1.0f / (0.001f * 44100.0f);
    float decayCoefficient = 0.0f, decayOffset = 0.0f;
    float releaseCoefficient = 0.0f, releaseOffset = 0.0f;
    State state = State::idle;
    float level = 0.0f;
    float gainTarget = 1.0f;
    float velocitySensitivity = 1.0f;
    float gain = 0.0f;
    float gainSlew = 1.0f / (0.02f * 44100.0f);
    float currentSustain = 1.0f;
    float sustainSlew = 1.0f / (0.02f * 44100.0f);
    bool loopEnabled = false;
    int32_t loopLimit = 0;
    int32_t loopCounter = 0;
};
