#include "engine/ChoirRoomEffect.h"

#include <algorithm>
#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Perlin's reference permutation.
constexpr std::array<int, 256> perlinPermutation {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
    240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
    33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
    158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
    63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
    109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
    101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246,
    97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,
    214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
    67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180
};

// The twelve 3-D simplex gradient directions, x and y only.
constexpr std::array<std::array<float, 2>, 12> gradientDirections { {
    { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 }, { 1, 0 }, { -1, 0 },
    { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 0, 1 }, { 0, -1 } } };

uint32_t wallClockSeed()
{
    return (uint32_t) juce::Time::currentTimeMillis();
}

float onePoleCoefficient (double cutOff, double sampleRate)
{
    return (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * cutOff / sampleRate));
}
}

//==============================================================================
ChoirRoomEffect::SimplexNoise::SimplexNoise()
{
    seed (0);
}

void ChoirRoomEffect::SimplexNoise::seed (uint32_t value) noexcept
{
    if ((int16_t) (uint16_t) (value & 0xffffu) < 256)
        value |= value << 8;

    const int lo = (int) (value & 255u);
    const int hi = (int) ((value >> 8) & 255u);

    for (int i = 0; i < 256; ++i)
    {
        const int v = perlinPermutation[(size_t) i] ^ ((i & 1) != 0 ? lo : hi);
        perm[(size_t) i] = perm[(size_t) i + 256] = v;
        grad[(size_t) i] = grad[(size_t) i + 256] = gradientDirections[(size_t) (v % 12)];
    }
}

float ChoirRoomEffect::SimplexNoise::getValue (float t) const noexcept
{
    constexpr float F2 = 0.36602542f;
    constexpr float G2 = 0.21132487f;

    const float xin = 1.2f * t;
    const float yin = -0.7f * t;

    const float s = (xin + yin) * F2;
    auto floorToInt = [] (float v)
    {
        const int whole = (int) v;
        return (float) whole > v ? whole - 1 : whole;
    };
    int i = floorToInt (xin + s);
    int j = floorToInt (yin + s);
    const float u = (float) (i + j) * G2;
    const float x0 = xin - ((float) i - u);
    const float y0 = yin - ((float) j - u);

    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;

    const float x1 = x0 - (float) i1 + G2;
    const float y1 = y0 - (float) j1 + G2;
    const float x2 = x0 - 1.0f + 2.0f * G2;
    const float y2 = y0 - 1.0f + 2.0f * G2;

    i &= 255;
    j &= 255;

    auto corner = [] (const std::array<float, 2>& g, float dx, float dy)
    {
        float w = 0.5f - dx * dx - dy * dy;
        if (w < 0.0f)
            return 0.0f;
        w *= w;
        return w * w * (g[0] * dx + g[1] * dy);
    };

    const float n0 = corner (grad[(size_t) (i + perm[(size_t) j])], x0, y0);
    const float n1 = corner (grad[(size_t) (i + i1 + perm[(size_t) (j + j1)])], x1, y1);
    const float n2 = corner (grad[(size_t) (i + 1 + perm[(size_t) (j + 1)])], x2, y2);

    return 70.0f * (n0 + n1 + n2);
}

//==============================================================================
const std::array<float, 4> ChoirRoomEffect::choirTuningRatios {
    (float) 1.0057929410678534, (float) 1.0116194403019225, (float) 1.3348398541700344, (float) 1.4983070768766815
};

ChoirRoomEffect::ChoirRoomEffect()
{
    // Usable at once; the pitch shifter stays silent until the first preparation.
    configure (sampleRate);
    noise.seed (wallClockSeed());
}

void ChoirRoomEffect::configure (double newSampleRate)
{
    sampleRate = newSampleRate;
    noisePhaseIncrement = 1.0 / newSampleRate;

    spreadSmoother.reset ((int) std::floor (0.05 * newSampleRate));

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
    noise.seed (wallClockSeed());
    pitchShifter.prepare (newSampleRate);
    reset (true);
}

void ChoirRoomEffect::reset (bool force)
{
    if (resetDone && ! force)
        return;

    resetDone = true;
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
    wet = std::clamp (0.5f * wetMix, 0.0f, 0.5f);

    tuning = (int) std::lrint (tunings);
    if (tuning >= 2 && tuning <= 5)
        pitchShifter.setRatio (choirTuningRatios[(size_t) (tuning - 2)]);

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
    const float f = std::min (cutOff, 0.45f * fs);
    const float n = 1.0f / std::tan (juce::MathConstants<float>::pi * f / fs);
    const float nSquared = n * n;
    const float invQ = 1.0f / 0.9f;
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
        if (shifting)
            x += pitchShifter.processSample (x) * shiftGain;

        const float s = spreadSmoother.getNextValue();

        const float a = dryAllPass.processSample (x);
        const float b = darkAllPass.processSample (x);
        const float c = darkBandPass.processSample (b);
        const float d = brightAllPass.processSample (x);
        brightSmoother += (d - brightSmoother) * brightCoefficient;
        const float e = midAllPass.processSample (x);
        midSmootherHigh += (e - midSmootherHigh) * midHighCoefficient;
        midSmootherLow += (e - midSmootherLow) * midLowCoefficient;

        noisePhase += noisePhaseIncrement;
        const float nu = noise.getValue ((float) (0.59 * noisePhase));

        const float d1 = std::max ((95.0f * s + 2.1f + (2.0f * s + 0.2f) * nu) * fs * 0.001f, 1.0f);
        const float d2 = (145.0f * s + 2.9f) * fs * 0.001f;
        const float d3 = (245.0f * s + 3.7f) * fs * 0.001f;

        const float darkRead = darkLine.process (0.5f * b + 0.9f * c, d1);
        const float bright = brightLine.process (0.6f * d + 0.5f * (d - brightSmoother), d2);
        const float mid = midLine.process (0.4f * e + 0.8f * (midSmootherHigh - midSmootherLow), d3);

        float dark = 0.0f;
        if (darkVoice)
        {
            retuneDarkLowPass (4000.0f + 2000.0f * nu);
            dark = darkLowPass.processSample (darkRead);
        }

        const float voices = (brightVoice ? bright : 0.0f) + dark + (midVoice ? mid : 0.0f);
        const float y = (1.0f - wet) * a + wet * voices;
        left[i] = y;
        if (right != nullptr)
            right[i] = y;
    }
}
