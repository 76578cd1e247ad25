#pragma once

#include "engine/SimplexNoise.h"

#include <cstdint>

// Voiced excitation of a voice: the Liljencrants-Fant glottal flow derivative, shaped by
// Fant's Rd from a tenseness control. Pitch, tenseness and the LF parameters are drawn
// once per glottal cycle; within a cycle the parameters morph from the previous set.
// Breath noise fed in is filtered with a cut-off that follows the glottal pulse and
// added as aspiration. Owners (the voice, the waveform preview) write the fields below
// directly; getNextSample never allocates.
class GlottisOscillator
{
public:
    // One set of LF parameters; times are normalised to one cycle (0..1).
    struct LfSet
    {
        float alpha = 0.0f;
        float e0 = 0.0f;
        float epsilon = 0.0f;
        float shift = 0.0f;
        float delta = 0.0f;
        float te = 0.0f;
        float omega = 0.0f;
    };

    GlottisOscillator() noexcept;

    // Resets the source for a sample rate; reseeds the jitter noise from the clock.
    void prepare (double sampleRate) noexcept;

    // Computes the LF set for a frequency (Hz) and a tenseness (0..1).
    void setShape (float frequency, float tenseness) noexcept;

    // One output sample; aspiration is the breath-noise input.
    float getNextSample (float aspiration) noexcept;

    static constexpr int maxBlock = 128;

    // A run of n <= maxBlock output samples at once, as n calls of getNextSample would give
    // them (to the accuracy of the fast math): per sample, the owner's target frequency,
    // target tenseness and vibrato frequency, and the aspiration input.
    void processBlock (const float* targetFrequencies, const float* targetTensenesses,
                       const float* vibratoFrequencies, const float* aspiration, float* out, int n) noexcept;

    // The "LP" output low-pass: recomputes the coefficient only when the cut-off,
    // rounded to whole Hz, differs from the one last applied.
    void setOutputCutoff (float hz) noexcept;

    // Rd of a tenseness, limited to 0.5..2.7.
    static float rdForTenseness (float tenseness) noexcept;

    SimplexNoise simplex;

    float dt = 1.0f / 44100.0f;
    float aspirationCeiling = 19845.0f;
    float pitchSmoothingTime = 0.08f;    // seconds, 0.001..2

    float timeInWaveform = 0.0f;         // t, seconds since the cycle began
    float waveformLength = 1.0f / 140.0f; // L, seconds
    // Clocks since prepare in 64-bit: a 32-bit clock stops advancing after minutes.
    double totalTime = 0.0;              // T, seconds
    double vibratoPhase = 0.0;           // cycles of the vibrato, wrapped to 0..1

    float targetFrequency = 140.0f;      // written by the owner every sample
    float smoothedFrequency = 140.0f;
    float newFrequency = 140.0f;
    float shapeFrequency = 140.0f;

    float targetTenseness = 0.6f;        // written by the owner every sample
    float newTenseness = 0.6f;

    int32_t diplophoniaCounter = 0;
    float diplophoniaAmount = 0.0f;      // 0..1

    LfSet lfSet;
    LfSet previousLfSet;

    float outputState = 0.0f;
    float outputCoefficient = 0.15f;
    float aspirationState = 0.0f;
    int32_t lastCutoff = 4000;

    float intensity = 0.0f;              // voicing level 0..1
    float vibratoAmount = 0.0f;          // "Vibrato" squared
    float vibratoFrequency = 6.0f;       // Hz, written by the owner every sample
    float wanderAmount = 0.01f;          // "Vibrato" clamped to 0..1
    bool touched = false;                // a note holds the source

    float sineBlend = 0.0f;
    float slowNoise = 0.0f;

private:
    // The cycle shaping runs over whole vectors of this many samples.
    static constexpr int vectorWidth = 8;
    static constexpr int paddedBlock = maxBlock + vectorWidth;

    void startCycle() noexcept;

    // The waveform of samples begin .. end - 1 of a block, all in the current cycle (flow
    // derivative with the sine blend) and, when the aspiration runs, its filter
    // coefficients: no recursion, so whole vectors at a time.
    void shapeCycle (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate, float* flow,
                     float* aspirationCoefficients) const noexcept;
    void shapeCyclePlain (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate, float* flow,
                          float* aspirationCoefficients) const noexcept;
    void shapeCycleWide (int begin, int end, const float* x, const float* vibratoPhases, bool aspirate, float* flow,
                         float* aspirationCoefficients) const noexcept;
    void (GlottisOscillator::*shapeFunction) (int, int, const float*, const float*, bool, float*, float*)
        const noexcept = &GlottisOscillator::shapeCyclePlain;
};
