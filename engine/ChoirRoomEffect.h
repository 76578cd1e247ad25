#pragma once

#include "engine/ChoirDelayLine.h"
#include "engine/PhaseVocoderPitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include "engine/SimplexNoise.h"

#include <cstdint>

// The "Choir Room": three filtered, delayed copies of the mono voice (dark, bright and
// mid) mixed with an all-passed dry signal, plus an optional pitch-shifted copy ("tune").
// Runs on channel 0 and writes the result to both channels.
class ChoirRoomEffect
{
public:
    // The slow wobble of the dark voice.
    using NoiseSource = ::SimplexNoise;

    // Ratios of "tune" 2 ... 5: 10 cents, 20 cents, a fourth, a fifth.
    static const std::array<float, 4> choirTuningRatios;

    ChoirRoomEffect();

    void prepare (double sampleRate, int maximumBlockSize);

    // Clears the voices' lines, filters and smoothers; without force only the first time.
    void reset (bool force);

    // Replaces the clock-derived seed of the dark voice's noise.
    void seedNoise (uint32_t value) noexcept { noise.seed (value); }

    // One block: stores the parameters, then processes while any voice is on.
    void processBlock (juce::AudioBuffer<float>& buffer, float darkOn, float brightOn, float midOn,
                       float spread, float tunings, float wetMix) noexcept;

private:
    void configure (double sampleRate);
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void retuneDarkLowPass (float cutOff) noexcept;

    bool resetDone = false;
    double sampleRate = 44100.0;
    double noisePhase = 0.0; // seconds; 64-bit so the clock keeps advancing for hours
    double noisePhaseIncrement = 1.0 / 44100.0;

    float darkOn = 1.0f, brightOn = 1.0f, midOn = 1.0f, spread = 1.0f, tunings = 1.0f, wetMix = 1.0f;
    int tuning = 1;
    float wet = 0.5f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> spreadSmoother;

    juce::dsp::IIR::Filter<float> dryAllPass, darkAllPass, darkBandPass, brightAllPass, midAllPass, darkLowPass;

    float brightSmoother = 0.0f, midSmootherHigh = 0.0f, midSmootherLow = 0.0f;
    float brightCoefficient = 0.0f, midHighCoefficient = 0.0f, midLowCoefficient = 0.0f;

    ChoirDelayLine darkLine, brightLine, midLine;
    NoiseSource noise;
    PhaseVocoderPitchShifter pitchShifter;
};
