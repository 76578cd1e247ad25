#include "engine/VoiceEnvelope.h"

#include <algorithm>
#include <cmath>

void VoiceEnvelope::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0f ? newSampleRate : 44100.0f;
    updateDerivedValues();
    state = State::idle;
    level = 0.0f;
    loopCounter = 0;
}

void VoiceEnvelope::setParameters (float attackSeconds, float decaySeconds, float sustain, float releaseSeconds,
                                   float sensitivity, bool loop, int loopLimitCount) noexcept
{
    attackTime = attackSeconds;
    decayTime = decaySeconds;
    sustainLevel = sustain < 0.001f ? 0.0f : sustain;
    releaseTime = releaseSeconds;
    velocitySensitivity = std::clamp (sensitivity, 0.0f, 1.0f);
    loopEnabled = loop;
    loopLimit = loopLimitCount;
    targetRatio = 0.099001f;
    updateDerivedValues();
    // Reaches the velocity gain within one sample in practice.
    gainSlew = 1.0f / (0.00001f * sampleRate);
}

void VoiceEnvelope::noteOn (int velocityByte) noexcept
{
    const float v = std::clamp ((float) velocityByte / 127.0f, 0.0f, 1.0f);
    gainTarget = v * v * velocitySensitivity + (1.0f - velocitySensitivity);
    loopCounter = 0;

    // From silence the new gain and the current sustain apply at once; a sounding
    // note glides to them. (A sustain left over from before a knob move would
    // otherwise cut the decay short and hold a voice at a sustain of 0.)
    if (level <= idleThreshold)
    {
        gain = gainTarget;
        currentSustain = sustainLevel;
    }

    // The level is kept: a new note attacks from wherever the last one left it.
    state = State::attack;
    updateDerivedValues();
}

void VoiceEnvelope::noteOff() noexcept
{
    if (state != State::idle)
        state = State::release;
}

void VoiceEnvelope::updateDerivedValues() noexcept
{
    const float r = targetRatio;
    const float attackSamples = attackTime * sampleRate;
    attackIncrement = attackSamples > 1.0f ? 1.0f / attackSamples : 1.0f;

    // Each stage heads for a target r beyond its goal, so it crosses the goal
    // after about the set time instead of creeping toward it.
    const float logRatio = std::log ((1.0f + r) / r);
    decayCoefficient = std::exp (-logRatio / std::max (decayTime * sampleRate, 1.0f));
    decayOffset = (1.0f - decayCoefficient) * (sustainLevel - r);
    releaseCoefficient = std::exp (-logRatio / std::max (releaseTime * sampleRate, 1.0f));
    releaseOffset = -(1.0f - releaseCoefficient) * r;

    sustainSlew = 1.0f / (0.02f * sampleRate);
}
