#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/ChainTestKit.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/support/PlainParameter.h"
#include "tests/unit/VocalTractStageAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    struct Pad
    {
        float x, y;
    };

    constexpr Pad padCornersAndCentre[] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.5f } };

    double energy (const std::vector<float>& v, size_t from, size_t to)
    {
        double e = 0.0;
        for (size_t i = from; i < to; ++i)
            e += (double) v[i] * v[i];
        return e;
    }

    // An impulse response decays when its last 10 ms hold a millionth of the energy of its
    // loudest 10 ms; a tract that pumps energy also rings far above its usual level.
    void expectDecays (const std::vector<float>& response, double sampleRate)
    {
        const auto window = (size_t) (0.01 * sampleRate);
        double loudest = 0.0;
        for (size_t start = 0; start + window <= response.size(); start += window)
            loudest = std::max (loudest, energy (response, start, start + window));
        const double last = energy (response, response.size() - window, response.size());
        float peak = 0.0f;
        for (float v : response)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (loudest, 1e-4);
        EXPECT_LT (last, loudest * 1e-6);
        EXPECT_LT (peak, 2.0f);
    }

    struct Formants
    {
        float f1, f2;
    };

    // The first two resonances of a lossless tube with the tract's areas, closed at the
    // glottis and open at the lips (chain matrices; each segment is half a sample long).
    Formants losslessTubeResonances (const std::vector<float>& diameters, double sampleRate)
    {
        std::vector<float> found;
        double previous = 1e300, beforePrevious = 1e300;
        for (double f = 50.0; f < 6000.0 && found.size() < 2; f += 2.0)
        {
            const double theta = juce::MathConstants<double>::pi * f / sampleRate;
            const std::complex<double> j (0.0, 1.0);
            std::complex<double> m00 = 1.0, m01 = 0.0, m10 = 0.0, m11 = 1.0;
            for (float d : diameters)
            {
                const double a = std::max ((double) d * d, 1e-9);
                const std::complex<double> k00 = std::cos (theta), k01 = j * std::sin (theta) / a;
                const std::complex<double> k10 = j * a * std::sin (theta), k11 = std::cos (theta);
                const auto n00 = m00 * k00 + m01 * k10, n01 = m00 * k01 + m01 * k11;
                const auto n10 = m10 * k00 + m11 * k10, n11 = m10 * k01 + m11 * k11;
                m00 = n00; m01 = n01; m10 = n10; m11 = n11;
            }
            // With no pressure at the lips the glottal flow is m11 times the lip flow.
            const double gain = std::abs (m11);
            if (previous < beforePrevious && previous < gain)
                found.push_back ((float) (f - 2.0));
            beforePrevious = previous;
            previous = gain;
        }
        found.resize (2, 0.0f);
        return { found[0], found[1] };
    }

    // The first two resonances of a response: the first two local maxima of its
    // magnitude spectrum above 100 Hz that stand out from their surroundings.
    Formants firstTwoPeaks (const std::vector<float>& response, double sampleRate)
    {
        constexpr int order = 14;
        constexpr int size = 1 << order;
        std::vector<float> data (2 * size, 0.0f);
        std::copy_n (response.begin(), std::min (response.size(), (size_t) size), data.begin());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        const double binHz = sampleRate / size;
        std::vector<float> found;
        const int guard = 8;
        for (int k = std::max (guard, (int) (100.0 / binHz)); k < size / 2 - guard && found.size() < 2; ++k)
        {
            const float m = data[(size_t) k];
            bool isPeak = true;
            for (int j = k - guard; j <= k + guard && isPeak; ++j)
                isPeak = j == k || data[(size_t) j] < m;
            if (isPeak)
                found.push_back ((float) (k * binHz));
        }
        found.resize (2, 0.0f);
        return { found[0], found[1] };
    }
}

class VocalTractStage : public ::testing::Test
{
protected:
    VocalTractStage()
    {
        // Every parameter the stage reads, so that a default preset cannot change the case.
        set ("physimouth", 1.0f);
        set ("fricative", 0.0f);
        set ("breathnoise", 0.0f);
        set ("tonguex", 0.5f);
        set ("tonguey", 0.5f);
        set ("chaoson", 0.0f);
        set ("chaostype", 0.0f);
        set ("chaosrate", 1.0f);
        set ("chaosmu", 0.0f);
        set ("chaosx", 0.0f);
        set ("chaosy", 0.0f);
        set ("modeconstrs", 0.0f);
        set ("constrx", 1.0f);
        set ("varirate", 0.1f);
        set ("physireso", 0.0f);
        prepare (44100.0);
    }

    void set (const char* id, float plainValue) { setPlainParameter (p, id, plainValue); }

    void prepare (double rate, int block = 512)
    {
        blockSize = block;
        p.prepareToPlay (rate, block);
        buffer.setSize (2, block);
    }

    // Moves the shape to its targets without sound.
    void settle (int blocks = 80)
    {
        for (int b = 0; b < blocks; ++b)
            VocalTractStageAccess::updateShape (p, blockSize);
    }

    // The stage's output for a unit impulse at the glottis.
    std::vector<float> impulseResponse (int samples)
    {
        juce::ScopedNoDenormals noDenormals;
        std::vector<float> out;
        out.reserve ((size_t) samples);
        for (int start = 0; start < samples; start += blockSize)
        {
            buffer.clear();
            if (start == 0)
                buffer.setSample (0, 0, 1.0f);
            VocalTractStageAccess::apply (p, buffer);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    // The shape of one block through processBlock, as the host drives it.
    void processBlocks (int blocks, int samples = -1)
    {
        juce::AudioBuffer<float> b (2, samples < 0 ? blockSize : samples);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
            p.processBlock (b, midi);
    }

    PlainSynthAudioProcessor p;
    juce::AudioBuffer<float> buffer;
    int blockSize = 512;
};


TEST_F (VocalTractStage, SilenceInGivesExactZerosOut)
{
    set ("chaoson", 1.0f);
    set ("chaosx", 1.0f);
    set ("chaosy", 1.0f);
    set ("chaosrate", 20.0f);
    set ("varirate", 4.0f);
    set ("constrx", 0.3f);
    set ("physireso", 1.0f);
    for (double rate : { 44100.0, 192000.0 })
    {
        for (int character = 0; character <= 5; ++character)
        {
            set ("modeconstrs", (float) character);
            prepare (rate);
            bool allZero = true;
            for (int b = 0; b < 40; ++b)
            {
                buffer.clear();
                VocalTractStageAccess::apply (p, buffer);
                for (int i = 0; i < blockSize; ++i)
                    allZero = allZero && buffer.getSample (0, i) == 0.0f;
            }
            EXPECT_TRUE (allZero) << rate << " Character " << character;
        }
    }
}

// Every "Character", pad corner and centre, and "physireso" at its ends and centre; at the
// higher rates the least damped setting ("physireso" +1).
TEST_F (VocalTractStage, ImpulseResponseDecaysEverywhere)
{
    set ("varirate", 4.0f);
    set ("constrx", 0.5f); // "Character" 5 then closes the mouth and opens the nose
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const bool fullGrid = rate == 44100.0 || rate == 48000.0;
        for (float reso : { -1.0f, 0.0f, 1.0f })
        {
            if (! fullGrid && reso != 1.0f)
                continue;
            set ("physireso", reso);
            for (int character = 0; character <= 5; ++character)
            {
                set ("modeconstrs", (float) character);
                for (const auto& pad : padCornersAndCentre)
                {
                    set ("tonguex", pad.x);
                    set ("tonguey", pad.y);
                    prepare (rate);
                    settle ((int) (40.0 * rate / 44100.0));
                    const int length = (int) (0.25 * rate);
                    const auto response = impulseResponse (length);
                    SCOPED_TRACE (testing::Message() << rate << " Hz, Character " << character << ", pad " << pad.x << "/"
                                                     << pad.y << ", reso " << reso);
                    expectDecays (response, rate);
                }
            }
        }
    }
}

// "Character" 5 with "Opens" low closes the mouth completely and its LFO moves the closure
// to and fro. The shape moves through every step of a block, so the closure must not pump
// energy into the tract: whatever the LFO's phase, impulses die away and a sustained
// glottal pulse train stays at its level.
TEST_F (VocalTractStage, MovingClosureStaysBounded)
{
    set ("modeconstrs", 5.0f);
    set ("constrx", 0.3f);
    set ("physireso", 1.0f);
    set ("tonguex", 1.0f);
    set ("tonguey", 0.0f);
    for (double rate : { 176400.0, 192000.0 })
    {
        for (float lfoRate : { 4.0f, 8.0f })
        {
            set ("varirate", lfoRate);
            prepare (rate);
            for (int phase = 0; phase < 8; ++phase)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, LFO " << lfoRate << " Hz, phase " << phase);
                settle (7);
                expectDecays (impulseResponse ((int) (0.5 * rate)), rate);
            }

            float peak = 0.0f;
            for (int start = 0; start < (int) rate; start += blockSize)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, (start + i) % 1600 == 0 ? 0.5f : -0.5f / 1600.0f);
                    buffer.setSample (1, i, 0.0f);
                }
                VocalTractStageAccess::apply (p, buffer);
                for (int i = 0; i < blockSize; ++i)
                    peak = std::max (peak, std::abs (buffer.getSample (0, i)));
            }
            EXPECT_LT (peak, 0.5f) << rate << " Hz, LFO " << lfoRate << " Hz";
        }
    }
}

// The settled tract's impulse response is the spectral envelope that any sustained
// note through it takes; its first two peaks are F1 and F2.
TEST_F (VocalTractStage, VowelsFollowTheTongue)
{
    set ("physireso", 1.0f); // the sharpest resonances keep close formants apart
    for (float character : { 0.0f, 1.0f })
    {
        set ("modeconstrs", character);
        std::vector<Formants> measured;
        for (const auto& pad : padCornersAndCentre)
        {
            set ("tonguex", pad.x);
            set ("tonguey", pad.y);
            prepare (48000.0);
            settle();
            measured.push_back (firstTwoPeaks (impulseResponse (16384), 48000.0));

            // The waveguide resonates where a lossless tube of its areas does.
            const auto tube = losslessTubeResonances (p.vocalTract.diameter, 48000.0);
            if (character == 0.0f)
            {
                EXPECT_NEAR (measured.back().f1, tube.f1, 0.05f * tube.f1) << pad.x << "/" << pad.y;
                EXPECT_NEAR (measured.back().f2, tube.f2, 0.05f * tube.f2) << pad.x << "/" << pad.y;
            }
        }

        SCOPED_TRACE (testing::Message() << "Character " << character);
        const auto& backClose = measured[0];
        const auto& frontClose = measured[1];
        const auto& backOpen = measured[2];
        const auto& frontOpen = measured[3];
        const auto& centre = measured[4];

        // Front raises F2.
        EXPECT_GT (frontClose.f2, backClose.f2 + 300.0f);
        EXPECT_GT (frontOpen.f2, backOpen.f2 + 200.0f);
        // Closing the front of the mouth lowers F1; the open vowels keep it high.
        EXPECT_LT (frontClose.f1, 300.0f);
        EXPECT_GT (frontOpen.f1, frontClose.f1 + 200.0f);
        EXPECT_GT (backOpen.f1, 500.0f);
        // Closing the back brings F2 down onto F1.
        EXPECT_LT (backClose.f2 - backClose.f1, 600.0f);
        EXPECT_LT (backClose.f2, backOpen.f2);
        // The centre is near the neutral vowel.
        EXPECT_GT (centre.f1, 450.0f);
        EXPECT_LT (centre.f1, 800.0f);
        EXPECT_GT (centre.f2, 1100.0f);
        EXPECT_LT (centre.f2, 1700.0f);
    }
}

TEST_F (VocalTractStage, CharacterPlacesTheSecondConstriction)
{
    struct Case
    {
        int character;
        float x, y, opens;
        float index, diameter, velum;
        int narrowFrom, narrowTo, closedSegment; // -1: none
    };
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 1.0f, 0.0f, 2.0f, 0.01f, -1, -1, -1 },
        { 2, 0.5f, 0.5f, 1.0f, 43.12f, 1.36f, 0.01f, 38, 43, 43 },
        { 3, 0.5f, 0.5f, 1.0f, 3.564f, 0.52f, 0.01f, 0, 14, 4 },
        { 4, 0.5f, 0.5f, 1.0f, 44.0f, -1.44f, 0.4f, -1, -1, -1 },
        { 5, 0.5f, 0.5f, 0.5f, 30.8f, -1.44f, 0.4f, 26, 36, 31 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "Character " << c.character);
        set ("modeconstrs", (float) c.character);
        set ("tonguex", c.x);
        set ("tonguey", c.y);
        set ("constrx", c.opens);
        p.variLfoDisplayValue.store (0.5f);
        prepare (44100.0);
        processBlocks (1);

        const auto& vt = p.vocalTract;
        EXPECT_NEAR (vt.constrictionIndex, c.index, 1e-4f);
        EXPECT_NEAR (vt.constrictionDiameter, c.diameter, 1e-5f);
        EXPECT_EQ (vt.velumTarget, c.velum);
        const float narrowest = std::max (c.diameter - 0.3f, 0.0f);
        for (int i = 0; i < 44; ++i)
        {
            const float target = vt.targetDiameter[(size_t) i], rest = vt.restDiameter[(size_t) i];
            if (i == c.closedSegment)
                EXPECT_NEAR (target, narrowest, 1e-6f) << i;
            else if (i >= c.narrowFrom && i <= c.narrowTo)
                EXPECT_TRUE (target < rest && target > narrowest) << i;
            else
                EXPECT_EQ (target, rest) << i;
        }
        if (c.character == 0)
        {
            EXPECT_FLOAT_EQ (vt.tongueDiameter, 2.05f + 1.45f * 0.89f);
        }
        // Only "Character" 5 publishes, and 0 while "varirate" is OFF.
        EXPECT_EQ (p.variLfoDisplayValue.load(), c.character == 5 ? 0.0f : 0.5f);
    }
}

TEST_F (VocalTractStage, CharacterFiveSwingsWithItsLfo)
{
    set ("modeconstrs", 5.0f);
    set ("constrx", 0.5f);
    set ("varirate", 4.0f);
    prepare (44100.0);

    float lowest = 1e9f, highest = -1e9f;
    int signChanges = 0;
    float previous = 0.0f;
    const int blocks = (int) (2.0 * 44100.0 / 512.0); // two seconds
    for (int b = 0; b < blocks; ++b)
    {
        processBlocks (1);
        const float v = p.variLfoDisplayValue.load();
        EXPECT_NEAR (p.vocalTract.constrictionIndex, (0.7f + 0.1f * v) * 44.0f, 1e-4f);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        if (b > 0 && (v < 0.0f) != (previous < 0.0f))
            ++signChanges;
        previous = v;
    }
    // A block is 0.046 of a 4 Hz cycle: its mean reaches nearly the full swing.
    EXPECT_GT (highest, 0.98f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.98f);
    EXPECT_NEAR (signChanges, 16, 1);
}

TEST_F (VocalTractStage, ResoLimitsTheGlottalReflection)
{
    struct Case
    {
        int character;
        float reso, expected;
    };
    for (const Case& c : { Case { 0, -1.0f, 0.3f }, Case { 0, 0.0f, 0.625f }, Case { 0, 1.0f, 0.95f },
                           Case { 3, 1.0f, 0.876f }, Case { 4, 1.0f, 0.778f } })
    {
        set ("modeconstrs", (float) c.character);
        set ("tonguex", 0.0f);
        set ("physireso", c.reso);
        processBlocks (1);
        EXPECT_NEAR (p.vocalTract.glottalReflection, c.expected, 1e-5f) << c.character << " " << c.reso;
    }
}

TEST_F (VocalTractStage, ShapeMovesOncePerBlockAtItsSpeedLimit)
{
    const float amount = 512.0f / 44100.0f * 15.0f;
    const auto& vt = p.vocalTract;

    // The largest step of each kind in one block, and that no step exceeds its limit.
    auto stepOnce = [&] (int samples)
    {
        const auto before = vt.diameter;
        processBlocks (1, samples);
        float frontRise = 0.0f, tipRise = 0.0f, fall = 0.0f;
        for (int i = 0; i < vt.numSegments; ++i)
        {
            const float change = vt.diameter[(size_t) i] - before[(size_t) i];
            const float riseLimit = i < vt.noseStart ? 0.6f * amount : amount;
            EXPECT_LE (change, riseLimit + 1e-5f) << i;
            EXPECT_GE (change, -2.0f * amount - 1e-5f) << i;
            if (i < vt.noseStart)
                frontRise = std::max (frontRise, change);
            if (i >= vt.tipStart)
                tipRise = std::max (tipRise, change);
            fall = std::max (fall, -change);
        }
        return std::array<float, 3> { frontRise, tipRise, fall };
    };

    set ("tonguex", 0.0f);
    set ("tonguey", 0.0f);
    processBlocks (60);
    set ("tonguex", 1.0f);
    set ("tonguey", 1.0f);
    for (int samples : { 512, 64 }) // the prepared block duration sets the step, not the block's length
    {
        const auto steps = stepOnce (samples);
        EXPECT_NEAR (steps[0], 0.6f * amount, 1e-5f) << samples;
        EXPECT_NEAR (steps[2], 2.0f * amount, 1e-5f) << samples;
    }

    processBlocks (60);
    set ("tonguex", 0.0f);
    set ("tonguey", 0.0f);
    EXPECT_NEAR (stepOnce (512)[1], amount, 1e-5f);
    EXPECT_NEAR (2.0f * amount, 0.348f, 1e-3f);

    // The velum opens at a quarter and closes at a tenth of the step.
    set ("modeconstrs", 4.0f);
    processBlocks (1);
    EXPECT_NEAR (vt.noseDiameter[0], 0.01f + 0.25f * amount, 1e-6f);
    EXPECT_FLOAT_EQ (vt.noseArea[0], vt.noseDiameter[0] * vt.noseDiameter[0]);
    set ("modeconstrs", 0.0f);
    processBlocks (1);
    EXPECT_NEAR (vt.noseDiameter[0], 0.01f + 0.15f * amount, 1e-6f);
}

TEST_F (VocalTractStage, ChaosMovesThePadOnlyWhileOn)
{
    set ("tonguex", 0.9f);
    set ("tonguey", 0.5f);
    set ("chaosx", 1.0f);
    set ("chaosy", 1.0f);
    set ("chaosrate", 20.0f);
    set ("chaostype", 0.5f);
    const float x = p.param (ParamRow::tonguex), y = 0.89f * p.param (ParamRow::tonguey);
    const auto& vt = p.vocalTract;
    auto padXFromTongue = [&] { return (vt.tongueIndex - 12.0f) / 17.0f; };
    auto padYFromTongue = [&] { return (vt.tongueDiameter - 2.05f) / 1.45f; };

    set ("chaoson", 1.0f);
    float lowX = 1.0f, highX = -1.0f;
    double correlation = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        processBlocks (1);
        const float ox = p.chaosOffsetX.load(), oy = p.chaosOffsetY.load();
        ASSERT_LE (std::abs (ox), 1.0f);
        ASSERT_LE (std::abs (oy), 1.0f);
        EXPECT_NEAR (padXFromTongue(), juce::jlimit (0.0f, 1.0f, x + ox), 1e-5f);
        EXPECT_NEAR (padYFromTongue(), juce::jlimit (0.0f, 1.0f, y + oy), 1e-5f);
        lowX = std::min (lowX, ox);
        highX = std::max (highX, ox);
        correlation += (double) ox * oy;
    }
    EXPECT_GT (highX - lowX, 0.3f);
    EXPECT_GT (highX, 0.1f); // the clamp keeps the pad at 1, the published offset is not clamped

    // Off: the pad follows the parameters exactly and the modulators and offsets freeze.
    set ("chaoson", 0.0f);
    p.chaosOffsetX.store (0.25f);
    p.chaosOffsetY.store (-0.25f);
    const auto walk = p.chaosLfoX.randomWalk.position;
    const auto mapStep = p.chaosLfoY.logisticMap.stepCounter;
    processBlocks (10);
    EXPECT_EQ (p.chaosOffsetX.load(), 0.25f);
    EXPECT_EQ (p.chaosOffsetY.load(), -0.25f);
    EXPECT_EQ (p.chaosLfoX.randomWalk.position, walk);
    EXPECT_EQ (p.chaosLfoY.logisticMap.stepCounter, mapStep);
    EXPECT_FLOAT_EQ (padXFromTongue(), x);
    EXPECT_FLOAT_EQ (padYFromTongue(), y);
}

TEST_F (VocalTractStage, FricativeIsHighPassedBreathNoiseOnlyWithTheMouthOn)
{
    auto fill = [&] (float hz)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, 0.0f);
            buffer.setSample (1, i, std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / 44100.0f));
        }
    };
    auto rmsOut = [&] (float hz)
    {
        prepare (44100.0);
        double sum = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            fill (hz);
            VocalTractStageAccess::apply (p, buffer);
            for (int i = 0; b >= 4 && i < blockSize; ++i)
                sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return std::sqrt (sum / (4.0 * blockSize));
    };

    set ("fricative", 1.0f);
    set ("breathnoise", 1.0f);
    const double high = rmsOut (8000.0f), low = rmsOut (200.0f);
    EXPECT_GT (high, 0.05);
    EXPECT_GT (high, 15.0 * low);
    set ("breathnoise", 0.5f);
    EXPECT_NEAR (rmsOut (8000.0f), 0.5 * high, 1e-6 * high);
    set ("fricative", 0.0f);
    EXPECT_EQ (rmsOut (8000.0f), 0.0);

    // "physimouth" off, through the whole chain: channel 0 leaves as the voice rendered it
    // (only the 40 Hz high-pass follows) whatever "Frica~" is, and the tract stays as it was.
    set ("fricative", 1.0f);
    set ("physimouth", 0.0f);
    auto* voice = chaintest::addVoices (p, 1)[0];
    voice->amplitude = 0.4f;
    voice->hz = 3000.0f;
    const auto shape = p.vocalTract.diameter;
    const auto waves = p.vocalTract.rightWave;
    juce::AudioBuffer<float> out (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (out, midi);
    juce::dsp::IIR::Filter<float> highPass (
        juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 40.0f, juce::MathConstants<float>::sqrt2 * 0.5f));
    const int captured = p.scopeWritePosition - blockSize;
    ASSERT_GE (captured, 0);
    EXPECT_GT (out.getMagnitude (0, 0, blockSize), 0.3f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (out.getSample (0, i), highPass.processSample (p.scopeBuffer.getSample (0, captured + i))) << i;
    EXPECT_EQ (p.vocalTract.diameter, shape);
    EXPECT_EQ (p.vocalTract.rightWave, waves);
}

// One bad sample from the voices, on either channel, is lost with its block; the tract
// then sounds again instead of ringing with it for good.
TEST_F (VocalTractStage, RecoversFromNonFiniteInput)
{
    set ("fricative", 1.0f);
    set ("breathnoise", 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    for (int channel : { 0, 1 })
    {
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
        {
            SCOPED_TRACE (testing::Message() << "channel " << channel << ", " << bad);
            prepare (44100.0);
            settle();
            buffer.clear();
            buffer.setSample (channel, 100, bad);
            VocalTractStageAccess::apply (p, buffer);
            const auto response = impulseResponse (11025);
            for (float v : response)
                ASSERT_TRUE (std::isfinite (v));
            expectDecays (response, 44100.0);
        }
    }
}

TEST_F (VocalTractStage, RunsWithoutAllocating)
{
    if (! AllocationCounter::available)
        GTEST_SKIP() << AllocationCounter::unavailableReason;

    set ("chaoson", 1.0f);
    set ("chaosx", 0.5f);
    set ("modeconstrs", 5.0f);
    set ("varirate", 6.0f);
    set ("fricative", 1.0f);
    set ("breathnoise", 1.0f);
    prepare (48000.0);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);

    const AllocationCounter allocations;
    for (int b = 0; b < 200; ++b)
        VocalTractStageAccess::apply (p, buffer);
    EXPECT_EQ (allocations.count(), 0);
}
