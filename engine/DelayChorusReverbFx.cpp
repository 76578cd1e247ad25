/*
 * Builds a stereo delay, chorus and reverb stage from the mono sum of channels 0 and 1. prepare
 * must run first; the constructor calls it at 44100. It sizes the cross-coupled FxDelayLines from
 * the rate, rebuilds both random LFOs on one shared generator, and resets the shimmer oscillator,
 * the reverb and its high-pass filters. Each process call applies the block parameters through
 * setBlockParameters and then runs a per-sample chain. That chain does a one-pole tone split,
 * reads two moving shimmer taps fed by the low part, saturates, runs the cross-coupled delays, and
 * sends their high-passed outputs through juce::Reverb.
 */
#include "engine/DelayChorusReverbFx.h"
#include "engine/ParamDefinition.h"
#include "engine/SampleRateRange.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Zeroes tiny magnitudes so that feedback and filter states decay to exact zero instead of
// lingering as denormals.
float flushedBelow (float v, float limit) noexcept
{
    return std::abs (v) <= limit ? 0.0f : v;
}
}

// The shimmer lines, 2^18 floats each, are sized once here and independently of the rate; prepare
// and reset only zero-fill them.
DelayChorusReverbFx::DelayChorusReverbFx()
    : shimmerLineA ((size_t) shimmerLineSize, 0.0f),
      shimmerLineB ((size_t) shimmerLineSize, 0.0f)
{
    prepare (44100.0f);
}

DelayChorusReverbFx::~DelayChorusReverbFx() = default;

void DelayChorusReverbFx::prepare (float newSampleRate)
{
    // The lines are sized from the rate: one that is no number, or far beyond any real one,
    // must not size them (a doubling loop toward 2 * 1e9 overflowed and never ended).
    const float fs = (float) SampleRateRange::nearest (newSampleRate);

    delayLineA.reset();
    delayLineB.reset();
    lfoA.reset();
    lfoB.reset();

    // This is the smallest power of two of at least 2 fs: 48000 needs 96000, so the size is
    // 131072.
    int lineSize = 1;
    while (lineSize < (int) (2.0f * fs))
        lineSize <<= 1;
    delayLineA = std::make_unique<FxDelayLine> (lineSize);
    delayLineB = std::make_unique<FxDelayLine> (lineSize);

    for (auto* lfo : { &lfoA, &lfoB })
    {
        *lfo = std::make_unique<LFO> (fs);
        (*lfo)->prepare (fs);
        (*lfo)->setWaveform (LFO::Waveform::random);
        (*lfo)->randomWalk.useGenerator (&random);
    }
    lfoA->setRate (0.5f);
    lfoB->setRate (1.2f);

    // Multiplied by toneFrequency, this gives the tone split's one-pole coefficient: 233 Hz at
    // 44100 gives about 0.0332.
    toneFactor = 6.28319f / fs;
    std::fill (shimmerLineA.begin(), shimmerLineA.end(), 0.0f);
    std::fill (shimmerLineB.begin(), shimmerLineB.end(), 0.0f);
    shimmerWriteIndex = 1024;
    sine = 1.0f;
    cosine = 0.0f;
    shimmerRate = std::max (fs, 22050.0f);
    tapPhaseA = tapPhaseB = crossingA = crossingB = 0.0;
    // This step is 2π · 9.6977 / shimmerRate radians per sample, so the oscillator's speed in
    // cycles per second does not depend on the rate.
    oscillatorStep = (float) (2.0 * pi / shimmerRate * 9.6977);
    tapStart = 0.1434749960899353;
    const float r = (float) semitoneRatio;
    float octave = 1.0f;
    for (int i = 0; i < 12; ++i)
        octave *= r;
    // Seconds of tap delay per sample. If r^12 is 2, the step is -1/shimmerRate, so each tap's
    // delay shrinks one sample per sample and reads at twice speed.
    tapIncrement = (1.0 - (double) octave) / shimmerRate;

    delaySmoother.reset ((int) std::floor (0.1 * fs));

    sampleRate = fs;

    // The reverb runs fully wet, because the dry and wet balance is applied in process.
    juce::Reverb::Parameters room;
    room.roomSize = 0.05f;
    room.damping = 0.88f;
    room.wetLevel = 0.96f;
    room.dryLevel = 0.0f;
    room.width = 1.0f;
    room.freezeMode = 0.0f;
    reverb.setParameters (room);
    reverb.reset();

    for (auto* filter : { &reverbHighPassA, &reverbHighPassB })
    {
        filter->reset();
        filter->coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 50.0f, 0.7f);
        filter->reset();
    }
}

// The LFOs, the delay smoother and shimmerWriteIndex keep running.
void DelayChorusReverbFx::reset()
{
    toneState = 0.0f;
    outA = outB = 0.0f;
    delayLineA->clear();
    delayLineB->clear();
    std::fill (shimmerLineA.begin(), shimmerLineA.end(), 0.0f);
    std::fill (shimmerLineB.begin(), shimmerLineB.end(), 0.0f);
    sine = 1.0f;
    cosine = 0.0f;
    tapPhaseA = tapPhaseB = crossingA = crossingB = 0.0;
    reverb.reset();
    reverbHighPassA.reset();
    reverbHighPassB.reset();
}

void DelayChorusReverbFx::setBlockParameters (float delay, float regen, float mod, float shimmer,
                                              float newMix) noexcept
{
    mix = newMix;
    // Chorus depth goes from 0.001 at mod 0 to 0.051 at mod 1.
    depth = 0.05f * mod + 0.001f;
    lfoA->setRate ((mod + 0.4f) * 0.4f);
    lfoB->setRate ((mod + 0.4f) * 1.1f);

    // The delay runs from 10 to 200 ms; delay 0.5 gives 0.105 s, which is 5040 samples at 48000.
    const double seconds = 0.19 * delay + 0.01;
    delaySmoother.setTargetValue (seconds * sampleRate);

    feedback = 0.92f * regen;
    // The tone split's corner runs from 233 Hz at shimmer 0 to about 4000 Hz at shimmer 1.
    toneFrequency = 233.0f * std::pow (17.167381f, shimmer);
    halfShimmer = 0.5f * shimmer;

    // An equal-power crossfade: at shimmer 0.5 both gains are sin(π/4), about 0.707.
    delayGain = (float) std::sin ((1.0 - shimmer) * pi / 2.0);
    reverbGain = (float) std::sin (shimmer * pi / 2.0);
}

float DelayChorusReverbFx::readShimmerTap (const std::vector<float>& line, double phase) const noexcept
{
    // The phase is a delay in seconds, turned into samples here; 0.01 s at 44100 reads 441 samples
    // behind the write index.
    const double d = phase * shimmerRate;
    int whole = (int) d; // floor: a tap that has not started yet reads ahead (d < 0)
    // The cast truncates toward zero, so negative values step down once: -2.5 gives -2 and then
    // -3.
    if ((double) whole > d)
        --whole;
    return FxDelayLine::interpolate (line.data(), shimmerLineSize - 1, shimmerWriteIndex - whole, (float) (d - whole));
}

void DelayChorusReverbFx::process (juce::AudioBuffer<float>& buffer, float delay, float regen, float mod,
                                   float shimmer, float newMix) noexcept
{
    setBlockParameters (delay, regen, mod, shimmer, newMix);

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    float* left = buffer.getWritePointer (0);
    // With one channel, right aliases left. The sum then equals left, and the right write lands
    // last on the same channel.
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    const float toneCoefficient = toneFactor * toneFrequency;
    const double longestDelay = delayLineA->getSize() - 1;
    const float dry = 1.0f - mix;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = (left[i] + right[i]) * 0.5f;
        // At mix 0 the output is the mono sum, and every delay, tone and shimmer state stays
        // frozen.
        if (mix <= 0.0f)
        {
            left[i] = right[i] = x;
            continue;
        }

        const float uA = lfoA->getNextSample();
        const float uB = lfoB->getNextSample();

        // Tone split.
        const float t = toneState + (x - toneState) * toneCoefficient;
        toneState = flushedBelow (t, 1e-8f);
        // t is the low part below toneFrequency, and hp is the remainder above it.
        const float hp = x - t;

        // The crossfade oscillator; each tap restarts when its weight is zero.
        sine = flushedBelow (sine + oscillatorStep * cosine, 1e-9f);
        // cosine uses the freshly updated sine, which keeps the pair's amplitude bounded rather
        // than slowly growing.
        cosine = flushedBelow (cosine - oscillatorStep * sine, 1e-9f);

        if (cosine > crossingA && cosine > 0.0f && crossingA <= 0.0)
            tapPhaseA = tapStart;
        else
            tapPhaseA += tapIncrement;
        crossingA = cosine;

        // Tap B watches -cosine, so it restarts half a turn after tap A.
        if (-cosine > crossingB && -cosine > 0.0f && crossingB <= 0.0)
            tapPhaseB = tapStart;
        else
            tapPhaseB += tapIncrement;
        crossingB = -cosine;

        // The taps are read before this sample is written. Both lines receive the same low part,
        // so the taps differ only in phase.
        const float tapA = readShimmerTap (shimmerLineA, tapPhaseA);
        const float tapB = readShimmerTap (shimmerLineB, tapPhaseB);
        shimmerLineA[(size_t) shimmerWriteIndex] = t;
        shimmerLineB[(size_t) shimmerWriteIndex] = t;
        shimmerWriteIndex = (shimmerWriteIndex + 1) & (shimmerLineSize - 1);

        const float shimmered = ((1.0f + sine) * tapA + (1.0f - sine) * tapB) * 0.5f;
        // At shimmer 0 the input is 0.9 · hp + 0.1 · shimmered; at shimmer 1 it is 0.4 · (hp -
        // shimmered).
        const float v = 1.29f * std::tanh ((0.9f - halfShimmer) * hp + (0.1f - halfShimmer) * shimmered);

        // Cross-coupled delays.
        const double d = delaySmoother.getNextValue();
        const double dA = std::clamp ((1.0 + uA * depth) * d, 4.0, longestDelay);
        // Each time stays between 4 samples and the line's last index. B runs 1.1001 times longer,
        // with the LFO's sign flipped.
        const double dB = std::clamp ((1.0 - uB * depth) * d * 1.1001, 4.0, longestDelay);

        outA = delayLineA->process (feedback * outB + v, dA);
        // B is fed this sample's new outA, while A is fed the previous sample's outB.
        outB = delayLineB->process (feedback * outA + v, dB);
        outA = flushedBelow (outA, 1e-8f);
        outB = flushedBelow (outB, 1e-8f);

        float rA = reverbHighPassA.processSample (outA);
        float rB = reverbHighPassB.processSample (outB);
        // The 50 Hz high-passes keep the low end out of the reverb, which processes one sample in
        // place.
        reverb.processStereo (&rA, &rB, 1);

        const float direct = 0.1f * x + dry * t;
        left[i] = dry * x + mix * (delayGain * outA + reverbGain * rA + direct);
        right[i] = dry * x + mix * (delayGain * outB + reverbGain * rB + direct);
    }
}
