#pragma once

#include "engine/RealFft.h"

#include <array>

// Phase-vocoder pitch shifter of the Choir Room: 1024-point frames, 16-fold overlap
// (hop 64). The output queue is read 960 samples behind the input queue; as a frame
// is only complete one hop later, the copy comes out one frame (1024 samples) late.
// Bins are moved to (int)(k * ratio) and their measured frequencies scaled by the
// ratio; bins above the half frame drop.
class PhaseVocoderPitchShifter
{
public:
    static constexpr int frameSize = 1024;
    static constexpr int halfFrame = frameSize / 2;
    static constexpr int oversampling = 16;
    static constexpr int hopSize = frameSize / oversampling;
    static constexpr int latency = frameSize - hopSize;

    PhaseVocoderPitchShifter();

    // Clears every queue and phase and makes the shifter ready at the given rate.
    void prepare (double sampleRate);

    void setRatio (float ratio) noexcept { pitchRatio = ratio; }
    float getRatio() const noexcept { return pitchRatio; }
    bool isReady() const noexcept { return ready; }

    // Takes one input sample and returns the shifted signal (silence until prepared).
    float processSample (float input) noexcept;

private:
    void processFrame() noexcept;

    RealFft fft { frameSize };
    std::array<float, frameSize> analysisWindow {};  // Hann
    std::array<float, frameSize> synthesisWindow {}; // Hann * 2 / (half frame * oversampling)

    std::array<float, frameSize> inputQueue {}, outputQueue {};
    std::array<float, frameSize> frame {};
    std::array<float, halfFrame + 1> binRe {}, binIm {};
    std::array<float, halfFrame + 1> lastPhase {};
    // Wrapped to +-pi every hop: a running sum would grow until float lost the phase's
    // fraction and the copy went out of tune after some minutes.
    std::array<float, halfFrame + 1> summedPhase {};
    std::array<float, halfFrame + 1> expectedAdvance {};
    std::array<float, 2 * frameSize> outputAccumulator {};
    std::array<float, frameSize> analysisMagnitude {}, analysisFrequency {};
    std::array<float, frameSize> synthesisMagnitude {}, synthesisFrequency {};

    double binSpacing = 44100.0 / frameSize;
    int inputPosition = latency;
    float pitchRatio = 1.0f;
    bool ready = false;
};
