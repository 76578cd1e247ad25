/*
 * Turns the mono voice on channel 0 into a dry all-passed signal plus three coloured, delayed
 * copies, and writes the mix to channels 0 and 1. processBlock stores the parameters, sets the
 * spread ramp, the wet gain and the pitch ratio, and then runs process only while some voice is
 * on. configure sets everything that depends on the rate, and prepare adds a new noise seed, the
 * pitch shifter's setup and a forced reset. Per sample, the simplex noise moves both the dark
 * voice's delay and its low-pass cut-off.
 */
#include "engine/ChoirRoomEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// One-pole smoothing coefficient 1 - e^(-2π fc / fs); for example, 2000 Hz at 44100 gives 1 -
// e^-0.285, which is about 0.248.
float onePoleCoefficient (double cutOff, double sampleRate)
{
    return (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * cutOff / sampleRate));
}
}

//==============================================================================
//==============================================================================
const std::array<float, 4> ChoirRoomEffect::choirTuningRatios {
    (float) 1.0057929410678534, (float) 1.0116194403019225, (float) 1.3348398541700344, (float) 1.4983070768766815
};

ChoirRoomEffect::ChoirRoomEffect()
{
    // Usable at once; the pitch shifter stays silent until the first preparation.
    configure (sampleRate);
    noise.seed (SimplexNoise::millisecondClockSeed());
}

void ChoirRoomEffect::configure (double newSampleRate)
{
    sampleRate = newSampleRate;
    noisePhaseIncrement = 1.0 / newSampleRate;

    // The spread changes as a linear ramp over 50 ms, which is 2205 samples at 44100.
    spreadSmoother.reset ((int) std::floor (0.05 * newSampleRate));

    // Resetting right after the new coefficients are set stops the old state from ringing through
    // the new filter.
    auto setUp = [] (juce::dsp::IIR::Filter<float>& filter, Coefficients::Ptr coefficients)
    {
        filter.coefficients = coefficients;
        filter.reset();
    };
    setUp (dryAllPass, Coefficients::makeAllPass (newSampleRate, 600.0f, 0.5f));
    setUp (darkAllPass, Coefficients::makeAllPass (newSampleRate, 900.0f, 0.7f));
    setUp (darkBandPass, Coefficients::makeBandPass (newSampleRate, 600.0f, 0.9f));
    setUp (brightAllPass, Coefficients::makeAllPass (newSampleRate, 1400.0f, 0.9f));
    setUp (midAllPass, Coefficients::makeAllPass (newSampleRate, 2100.0f, 0.75f));
    // Built once here so that retuneDarkLowPass has coefficient storage to overwrite in place.
    setUp (darkLowPass, Coefficients::makeLowPass (newSampleRate, 600.0f, 0.9f));

    brightCoefficient = onePoleCoefficient (2000.0, newSampleRate);
    midHighCoefficient = onePoleCoefficient (2600.0, newSampleRate);
    midLowCoefficient = onePoleCoefficient (540.0, newSampleRate);

    // The longest delay is the mid voice's 248.7 ms; the dark voice's noise swing stays
    // well inside the margin.
    const int longestDelay = (int) std::ceil (0.25 * newSampleRate);
    darkLine.prepare (longestDelay);
    brightLine.prepare (longestDelay);
    midLine.prepare (longestDelay);
}

void ChoirRoomEffect::prepare (double newSampleRate, int)
{
    configure (newSampleRate);
    noise.seed (SimplexNoise::millisecondClockSeed());
    pitchShifter.prepare (newSampleRate);
    reset (true);
}

void ChoirRoomEffect::reset (bool force)
{
    if (resetDone && ! force)
        return;

    resetDone = true;
    // The low-pass state and the pitch shifter keep their state here.
    brightSmoother = midSmootherHigh = midSmootherLow = 0.0f;
    darkLine.clear();
    brightLine.clear();
    midLine.clear();
    dryAllPass.reset();
    darkAllPass.reset();
    darkBandPass.reset();
    brightAllPass.reset();
    midAllPass.reset();
    noisePhase = 0.0;
}

void ChoirRoomEffect::processBlock (juce::AudioBuffer<float>& buffer, float newDarkOn, float newBrightOn,
                                    float newMidOn, float newSpread, float newTunings, float newWetMix) noexcept
{
    darkOn = newDarkOn;
    brightOn = newBrightOn;
    midOn = newMidOn;
    spread = newSpread;
    tunings = newTunings;
    wetMix = newWetMix;

    spreadSmoother.setTargetValue (std::clamp (spread, 0.0f, 1.0f));
    // Half of wetMix, clamped: at wetMix 1 the output is half dry all-pass and half voices.
    wet = std::clamp (0.5f * wetMix, 0.0f, 0.5f);

    // The tunings value is rounded, so 3.4 gives 3, which picks the ratio at index 1. Values below
    // 2 leave shifting off in process.
    tuning = (int) std::lrint (tunings);
    if (tuning >= 2 && tuning <= 5)
        pitchShifter.setRatio (choirTuningRatios[(size_t) (tuning - 2)]);

    // Each switch counts as on from 0.5. When all three are off, the buffer passes through
    // unchanged.
    if (darkOn >= 0.5f || brightOn >= 0.5f || midOn >= 0.5f)
        process (buffer);
    else
        reset (false);
}

void ChoirRoomEffect::retuneDarkLowPass (float cutOff) noexcept
{
    // The low-pass formula written into the filter's own coefficient storage: no
    // allocation per sample.
    const float fs = (float) sampleRate;
    // The cut-off is capped at 0.45 fs so that πf/fs stays below π/2 and tan stays finite.
    const float f = std::min (cutOff, 0.45f * fs);
    const float n = 1.0f / std::tan (juce::MathConstants<float>::pi * f / fs);
    const float nSquared = n * n;
    const float invQ = 1.0f / 0.9f;
    // These are bilinear low-pass terms with Q 0.9, stored normalised by a0. For 4000 Hz at 48000,
    // n = cot(0.2618) ≈ 3.732, n² ≈ 13.93, and c1 ≈ 1/19.07 ≈ 0.0524.
    const float c1 = 1.0f / (1.0f + invQ * n + nSquared);

    float* c = darkLowPass.coefficients->getRawCoefficients();
    c[0] = c1;
    c[1] = c1 * 2.0f;
    c[2] = c1;
    c[3] = c1 * 2.0f * (1.0f - nSquared);
    c[4] = c1 * (1.0f - invQ * n + nSquared);
}

void ChoirRoomEffect::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    const bool shifting = tuning >= 2;
    const float shiftGain = 0.9f * wet;
    const bool darkVoice = darkOn >= 0.5f;
    const bool brightVoice = brightOn >= 0.5f;
    const bool midVoice = midOn >= 0.5f;
    const float fs = (float) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        float x = left[i];
        // The shifted copy is added before every filter, so it reaches both the dry path and all
        // three voices.
        if (shifting)
            x += pitchShifter.processSample (x) * shiftGain;

        const float s = spreadSmoother.getNextValue();

        const float a = dryAllPass.processSample (x);
        const float b = darkAllPass.processSample (x);
        const float c = darkBandPass.processSample (b);
        const float d = brightAllPass.processSample (x);
        // brightSmoother is a 2000 Hz low-pass of d, so d - brightSmoother is the high part.
        // Later, the difference of the 2600 Hz and 540 Hz smoothers forms a band between them.
        brightSmoother += (d - brightSmoother) * brightCoefficient;
        const float e = midAllPass.processSample (x);
        midSmootherHigh += (e - midSmootherHigh) * midHighCoefficient;
        midSmootherLow += (e - midSmootherLow) * midLowCoefficient;

        // noisePhase counts seconds, so the noise is read at 0.59 times clock time.
        noisePhase += noisePhaseIncrement;
        const float nu = noise.getValue (0.59 * noisePhase);

        // The times are in milliseconds turned into samples by fs * 0.001. For example, d2 at
        // spread 0.5 and 48000 is (72.5 + 2.9) * 48 = 3619.2. d1 is kept at one sample or more.
        const float d1 = std::max ((95.0f * s + 2.1f + (2.0f * s + 0.2f) * nu) * fs * 0.001f, 1.0f);
        const float d2 = (145.0f * s + 2.9f) * fs * 0.001f;
        const float d3 = (245.0f * s + 3.7f) * fs * 0.001f;

        // All three lines are written every sample, even with their voice off, so switching a
        // voice on reads current history.
        const float darkRead = darkLine.process (0.5f * b + 0.9f * c, d1);
        const float bright = brightLine.process (0.6f * d + 0.5f * (d - brightSmoother), d2);
        const float mid = midLine.process (0.4f * e + 0.8f * (midSmootherHigh - midSmootherLow), d3);

        float dark = 0.0f;
        if (darkVoice)
        {
            // The dark voice is retuned every sample, and only while it is on, to 4000 + 2000 · nu
            // Hz.
            retuneDarkLowPass (4000.0f + 2000.0f * nu);
            dark = darkLowPass.processSample (darkRead);
        }

        const float voices = (brightVoice ? bright : 0.0f) + dark + (midVoice ? mid : 0.0f);
        // With wet at 0.5, the voices are summed at half gain and are not normalised by how many
        // are on.
        const float y = (1.0f - wet) * a + wet * voices;
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
}
