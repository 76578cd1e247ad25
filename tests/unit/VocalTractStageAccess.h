#pragma once

#include "engine/PlainSynthAudioProcessor.h"

// Reaches the processor's vocal tract stage, so that tests and benchmarks can feed it
// a glottal signal of their own.
struct VocalTractStageAccess
{
    // The stage itself, as the chain runs it while "physimouth" is on.
    static void apply (PlainSynthAudioProcessor& p, juce::AudioBuffer<float>& buffer) { p.processVocalTract (buffer); }

    // The per-block reshaping alone, without sound.
    static void updateShape (PlainSynthAudioProcessor& p, int numSamples) { p.updateVocalTractShape (numSamples); }
};
