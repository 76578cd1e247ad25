#include "engine/PhaseVocoderPitchShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// Cheap arctangent of im/re over the full circle (within about 0.01 rad); its error
// is part of the shifter's sound.
inline float fastAtan2 (float im, float re) noexcept
{
    const float e = std::abs (im) + 1e-10f;
    const float sign = re < 0.0f ? -1.0f : 1.0f;
    const float r = (re - e * sign) / (e + std::abs (re));
    const float angle = 1.5707964f - sign * 0.78539819f + (0.1963f * r * r - 0.9817f) * r;
    return std::copysign (std::abs (angle), im);
}

// Nearest integer of a float well inside the int range, without a library call.
inline int roundToInt (float x) noexcept
{
    return (int) (x + (x < 0.0f ? -0.5f : 0.5f));
}

// Sine and cosine of x in -pi ... pi to float accuracy: quarter-turn reduction and the
// short polynomials of the single-precision maths libraries. Branch-free so the bin
// loop vectorises.
inline void fastSinCos (float x, float& sine, float& cosine) noexcept
{
    const int quarter = roundToInt (x * 0.63661977f);
    const float r = (x - (float) quarter * 1.5703125f) - (float) quarter * 4.8382679e-4f;
    const float r2 = r * r;
    const float s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const float c = 1.0f - 0.5f * r2
                    + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));

    const bool odd = (quarter & 1) != 0;
    const float sQ = odd ? c : s;
    const float cQ = odd ? s : c;
    sine = (quarter & 2) != 0 ? -sQ : sQ;
    cosine = ((quarter + 1) & 2) != 0 ? -cQ : cQ;
}
}

PhaseVocoderPitchShifter::PhaseVocoderPitchShifter()
{
    for (int k = 0; k < frameSize; ++k)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * k / frameSize);
        analysisWindow[(size_t) k] = (float) w;
        synthesisWindow[(size_t) k] = (float) (2.0 * w / (halfFrame * oversampling));
    }

    // A bin centre's phase advance over one hop, k * 2 pi hop / frame, taken modulo 2 pi.
    for (int k = 0; k <= halfFrame; ++k)
        expectedAdvance[(size_t) k] = (float) std::fmod (twoPi * hopSize * k / frameSize, twoPi);
}

void PhaseVocoderPitchShifter::prepare (double newSampleRate)
{
    binSpacing = newSampleRate / frameSize;

    inputQueue.fill (0.0f);
    outputQueue.fill (0.0f);
    frame.fill (0.0f);
    binRe.fill (0.0f);
    binIm.fill (0.0f);
    lastPhase.fill (0.0f);
    summedPhase.fill (0.0f);
    outputAccumulator.fill (0.0f);
    analysisMagnitude.fill (0.0f);
    analysisFrequency.fill (0.0f);
    synthesisMagnitude.fill (0.0f);
    synthesisFrequency.fill (0.0f);

    inputPosition = latency;
    ready = true;
}

float PhaseVocoderPitchShifter::processSample (float input) noexcept
{
    if (! ready)
        return 0.0f;

    inputQueue[(size_t) inputPosition] = input;
    float output = outputQueue[(size_t) (inputPosition - latency)];
    if (! std::isfinite (output))
        output = 0.0f;

    if (++inputPosition >= frameSize)
    {
        inputPosition = latency;
        processFrame();
    }

    return output;
}

void PhaseVocoderPitchShifter::processFrame() noexcept
{
    constexpr int bins = halfFrame + 1;

    // Analysis.
    for (int k = 0; k < frameSize; ++k)
        frame[(size_t) k] = inputQueue[(size_t) k] * analysisWindow[(size_t) k];

    fft.forward (frame.data(), binRe.data(), binIm.data());

    for (int k = 0; k < bins; ++k)
    {
        const float re = binRe[(size_t) k];
        const float im = binIm[(size_t) k];
        analysisMagnitude[(size_t) k] = (float) (2.0 * std::sqrt ((double) re * re + (double) im * im));
    }

    const float invPi = (float) (1.0 / pi);
    const float frequencyPerRadian = (float) (oversampling / twoPi * binSpacing);
    const float spacing = (float) binSpacing;

    for (int k = 0; k < bins; ++k)
    {
        const float phase = fastAtan2 (binIm[(size_t) k], binRe[(size_t) k]);
        float delta = phase - lastPhase[(size_t) k] - expectedAdvance[(size_t) k];
        lastPhase[(size_t) k] = phase;

        // Back into +-pi: truncate delta / pi and round an odd count away from zero.
        int q = (int) (delta * invPi);
        q += q % 2;
        delta -= (float) pi * (float) q;

        analysisFrequency[(size_t) k] = (float) k * spacing + delta * frequencyPerRadian;
    }

    // Shift.
    std::fill (synthesisMagnitude.begin(), synthesisMagnitude.end(), 0.0f);
    std::fill (synthesisFrequency.begin(), synthesisFrequency.end(), 0.0f);

    for (int k = 0; k < bins; ++k)
    {
        const int target = (int) ((float) k * pitchRatio);
        if (target <= halfFrame)
        {
            synthesisMagnitude[(size_t) target] += analysisMagnitude[(size_t) k];
            synthesisFrequency[(size_t) target] = analysisFrequency[(size_t) k] * pitchRatio;
        }
    }

    // Synthesis. A bin's deviation from its centre plus the centre's own advance is
    // the advance of its frequency over one hop.
    const float radiansPerHz = (float) (twoPi / (oversampling * binSpacing));
    const float invTwoPi = (float) (1.0 / twoPi);

    for (int k = 0; k < bins; ++k)
    {
        float phase = summedPhase[(size_t) k] + synthesisFrequency[(size_t) k] * radiansPerHz;
        phase -= (float) twoPi * (float) roundToInt (phase * invTwoPi);
        summedPhase[(size_t) k] = phase;

        float sine, cosine;
        fastSinCos (phase, sine, cosine);
        binRe[(size_t) k] = synthesisMagnitude[(size_t) k] * cosine;
        binIm[(size_t) k] = synthesisMagnitude[(size_t) k] * sine;
    }

    // Bins above the half frame stay empty: the real part of the inverse is the frame.
    fft.inverseRealPart (binRe.data(), binIm.data(), frame.data());

    // Overlap-add and shift the queues by one hop.
    for (int k = 0; k < frameSize; ++k)
        outputAccumulator[(size_t) k] += frame[(size_t) k] * synthesisWindow[(size_t) k];

    std::memcpy (outputQueue.data(), outputAccumulator.data(), sizeof (float) * hopSize);
    std::memmove (outputAccumulator.data(), outputAccumulator.data() + hopSize, sizeof (float) * frameSize);
    std::memmove (inputQueue.data(), inputQueue.data() + hopSize, sizeof (float) * latency);
}
