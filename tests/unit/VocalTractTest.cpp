#include "engine/RandomGenerator.h"
#include "engine/VocalTract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    struct GeometryCase
    {
        double sampleRate;
        int segments, lips, blade, tip, noseLength, noseStart;
    };

    // The oral waves (right, then left) and the nasal right-going waves, without the
    // arrays' padding.
    std::vector<float> waves (const VocalTract& tract)
    {
        const auto n = (size_t) tract.numSegments;
        const auto nose = (size_t) tract.noseLength;
        std::vector<float> out (tract.rightWave.begin(), tract.rightWave.begin() + (long) n);
        out.insert (out.end(), tract.leftWave.begin(), tract.leftWave.begin() + (long) n);
        out.insert (out.end(), tract.noseRightWave.begin(), tract.noseRightWave.begin() + (long) nose);
        return out;
    }

    double lipEnergy (VocalTract& tract, int steps)
    {
        double energy = 0.0;
        for (int i = 0; i < steps; ++i)
        {
            tract.processSample (i == 0 ? 1.0f : 0.0f, 0.5f);
            energy += (double) tract.lipOutput * tract.lipOutput;
        }
        return energy;
    }
}

TEST (VocalTract, SegmentCountAndGeometryFollowTheSampleRate)
{
    const GeometryCase cases[] = {
        { 22050.0, 24, 21, 5, 17, 15, 10 },  // 22 would be too short: raised to 24
        { 44100.0, 44, 39, 10, 32, 28, 17 },
        { 48000.0, 48, 42, 10, 34, 30, 19 },
        { 88200.0, 88, 78, 20, 64, 56, 33 },
        { 96000.0, 96, 85, 21, 69, 61, 36 },
        { 176400.0, 176, 156, 40, 128, 112, 65 },
        { 192000.0, 192, 170, 43, 139, 122, 71 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        VocalTract tract (44);
        tract.prepare (c.sampleRate, 512);
        EXPECT_EQ (tract.numSegments, c.segments);
        EXPECT_EQ (tract.lipStart, c.lips);
        EXPECT_EQ (tract.bladeStart, c.blade);
        EXPECT_EQ (tract.tipStart, c.tip);
        EXPECT_EQ (tract.noseLength, c.noseLength);
        EXPECT_EQ (tract.noseStart, c.noseStart);
        EXPECT_EQ (tract.diameter.size(), (size_t) c.segments);
        EXPECT_EQ (tract.reflection.size(), (size_t) c.segments + 1);
        EXPECT_EQ (tract.noseDiameter.size(), (size_t) c.noseLength);
        EXPECT_EQ (tract.noseArea.size(), (size_t) c.noseLength);
        EXPECT_FLOAT_EQ (tract.blockDuration, (float) (512.0 / c.sampleRate));
        EXPECT_FLOAT_EQ (tract.damping, (float) std::pow (0.999, 44100.0 / c.sampleRate));
    }

    // Only preparation sizes the arrays; the constructor builds the geometry.
    VocalTract fresh (44);
    EXPECT_EQ (fresh.noseStart, 17);
    EXPECT_TRUE (fresh.diameter.empty());
}

TEST (VocalTract, ResetGivesTheRestShapeAndAClosedVelum)
{
    VocalTract tract (44);
    tract.prepare (44100.0, 512);
    tract.constrictionIndex = 9.0f;
    tract.rightWave[5] = 0.3f;
    tract.reset();

    for (int i = 0; i < 44; ++i)
    {
        const float expected = i <= 6 ? 0.6f : (i <= 11 ? 1.1f : 1.5f);
        EXPECT_EQ (tract.diameter[(size_t) i], expected) << i;
        EXPECT_EQ (tract.restDiameter[(size_t) i], expected) << i;
        EXPECT_EQ (tract.targetDiameter[(size_t) i], expected) << i;
        EXPECT_EQ (tract.rightWave[(size_t) i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ (tract.constrictionIndex, 3.0f);

    EXPECT_FLOAT_EQ (tract.noseDiameter[0], 0.01f);
    EXPECT_FLOAT_EQ (tract.noseArea[0], 0.16f); // follows the velum only from the first reshaping
    const float widest = *std::max_element (tract.noseDiameter.begin(), tract.noseDiameter.end());
    EXPECT_LE (widest, 1.9f);
    EXPECT_GT (widest, 1.8f);
    EXPECT_FLOAT_EQ (tract.noseDiameter.back(), 0.5f + 1.5f * (2.0f - 54.0f / 28.0f));

    // Widening from 0.6 to 1.1 reflects negatively; the coefficients now in effect are the reset's zeros.
    EXPECT_FLOAT_EQ (tract.newReflection[7], (0.36f - 1.21f) / (0.36f + 1.21f));
    EXPECT_EQ (tract.reflection[7], 0.0f);
    // The nose was shut at that first update: everything arriving from it is reflected.
    EXPECT_FLOAT_EQ (tract.newReflectionNose, -1.0f);
}

TEST (VocalTract, SilenceStaysExactlyZero)
{
    for (double rate : { 22050.0, 44100.0, 192000.0 })
    {
        VocalTract tract (44);
        tract.prepare (rate, 512);
        tract.glottalReflection = 0.95f;
        bool allZero = true;
        for (int i = 0; i < 20000; ++i)
        {
            tract.processSample (0.0f, (float) (i % 512) / 512.0f);
            allZero = allZero && tract.lipOutput == 0.0f && tract.noseOutput == 0.0f;
        }
        EXPECT_TRUE (allZero) << rate;
    }
}

// Inside a block the inner junctions move from the shape in effect to the latest one,
// and the nasal junction from its latest coefficients to those in effect.
TEST (VocalTract, StepMovesFromTheShapeInEffectToTheLatest)
{
    // A tract whose previous shape was `before` and whose latest shape is `after`
    // (the nasal junction's neighbours keep their rest diameters).
    auto shaped = [] (float before, float after, float velumArea)
    {
        VocalTract tract (44);
        tract.prepare (44100.0, 512);
        auto shape = [&] (float slope)
        {
            for (int i = 20; i < 44; ++i)
                tract.diameter[(size_t) i] = 0.8f + slope * (float) i;
            tract.updateReflections();
        };
        shape (before);
        tract.noseArea[0] = velumArea;
        shape (after);
        tract.rightWave[19] = 0.5f;
        tract.leftWave[25] = -0.25f;
        tract.noseLeftWave[0] = 0.125f;
        return tract;
    };
    auto wavesAfterOneStep = [] (VocalTract tract, float lambda)
    {
        tract.processSample (0.1f, lambda);
        return waves (tract);
    };

    const auto reference = wavesAfterOneStep (shaped (0.02f, 0.03f, 0.2f), 0.0f);
    EXPECT_EQ (reference, wavesAfterOneStep (shaped (0.02f, 0.05f, 0.2f), 0.0f)); // the latest oral shape waits
    EXPECT_NE (reference, wavesAfterOneStep (shaped (0.04f, 0.03f, 0.2f), 0.0f)); // the shape in effect counts
    EXPECT_NE (reference, wavesAfterOneStep (shaped (0.02f, 0.03f, 0.3f), 0.0f)); // the latest velum counts at once

    // Near the end of the block the latest oral shape has taken over.
    const auto late = wavesAfterOneStep (shaped (0.02f, 0.03f, 0.2f), 0.999f);
    const auto lateFromElsewhere = wavesAfterOneStep (shaped (0.04f, 0.03f, 0.2f), 0.999f);
    for (size_t i = 0; i < 88; ++i)
        EXPECT_NEAR (late[i], lateFromElsewhere[i], 0.01f * std::abs (late[i]) + 1e-6f) << i;

    // With no change of shape the step does not depend on its place in the block.
    auto still = shaped (0.02f, 0.02f, 0.2f);
    still.updateReflections();
    const auto early = wavesAfterOneStep (still, 0.0f), later = wavesAfterOneStep (still, 0.7f);
    for (size_t i = 0; i < early.size(); ++i)
        EXPECT_NEAR (early[i], later[i], 1e-6f) << i;
}

TEST (VocalTract, ClosedSegmentReflectsWithDampingAndBlocksTheLips)
{
    VocalTract open (44);
    open.prepare (44100.0, 512);
    VocalTract closed = open;
    closed.diameter[25] = 0.0f;
    for (auto* tract : { &open, &closed })
    {
        tract->updateReflections();
        tract->updateReflections();
    }
    EXPECT_EQ (closed.reflection[25], closed.damping);
    EXPECT_EQ (closed.newReflection[25], closed.damping);

    const double openEnergy = lipEnergy (open, 4096);
    const double closedEnergy = lipEnergy (closed, 4096);
    EXPECT_GT (openEnergy, 0.01);
    EXPECT_LT (closedEnergy, openEnergy * 1e-4);
    EXPECT_TRUE (std::isfinite (closedEnergy));
}

// One step against the waveguide written out plainly: every junction scatters with the
// areas blended geometrically from those in effect to the latest, a segment closed in both
// reflects with the damping, and the nasal junction blends its coefficients the other way.
// The shape moves in one stretch only, beside segments that keep their areas.
TEST (VocalTract, StepFollowsTheWaveguideWrittenOutPlainly)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        VocalTract tract (44);
        tract.prepare (rate, 512);
        const int n = tract.numSegments, s = tract.noseStart, nose = tract.noseLength;
        const int closedSegment = n - 5;

        std::vector<float> before ((size_t) n), after ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            before[(size_t) i] = i == closedSegment ? 0.0f : 1.0f + 0.4f * std::sin (0.3f * (float) i);
            const bool moves = i >= n / 3 && i < n / 2;
            after[(size_t) i] = moves ? 1.7f * before[(size_t) i] : before[(size_t) i];
        }
        tract.diameter = before;
        tract.updateReflections();
        tract.diameter = after;
        tract.updateReflections();

        RandomGenerator random (3);
        for (int i = 0; i < n; ++i)
        {
            tract.rightWave[(size_t) i] = random.nextUnit() - 0.5f;
            tract.leftWave[(size_t) i] = random.nextUnit() - 0.5f;
        }
        for (int i = 0; i < nose; ++i)
        {
            tract.noseRightWave[(size_t) i] = random.nextUnit() - 0.5f;
            tract.noseLeftWave[(size_t) i] = random.nextUnit() - 0.5f;
        }

        for (float lambda : { 0.0f, 0.45f, 0.95f })
        {
            SCOPED_TRACE (lambda);
            VocalTract stepped = tract;
            const auto& R = tract.rightWave;
            const auto& L = tract.leftWave;
            const auto& nR = tract.noseRightWave;
            const auto& nL = tract.noseLeftWave;
            const float g = 0.2f, damp = tract.damping, fade = tract.noseFade;

            std::vector<float> blended ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                const float a0 = before[(size_t) i] * before[(size_t) i], a1 = after[(size_t) i] * after[(size_t) i];
                blended[(size_t) i] = a0 * std::pow (a1 / std::max (a0, 1e-30f), lambda);
            }

            std::vector<float> jR ((size_t) n + 1), jL ((size_t) n + 1);
            jR[0] = L[0] * tract.glottalReflection + g;
            jL[(size_t) n] = R[(size_t) n - 1] * tract.lipReflection;
            for (int i = 1; i < n; ++i)
            {
                const float a0 = blended[(size_t) i - 1], a1 = blended[(size_t) i];
                const float r = i == closedSegment ? damp : (a0 - a1) / (a0 + a1);
                const float w = r * (R[(size_t) i - 1] + L[(size_t) i]);
                jR[(size_t) i] = R[(size_t) i - 1] - w;
                jL[(size_t) i] = L[(size_t) i] + w;
            }
            auto blend = [lambda] (float latest, float inEffect) { return latest * (1.0f - lambda) + inEffect * lambda; };
            float r = blend (tract.newReflectionLeft, tract.reflectionLeft);
            jL[(size_t) s] = r * R[(size_t) s - 1] + (1.0f + r) * (nL[0] + L[(size_t) s]);
            r = blend (tract.newReflectionRight, tract.reflectionRight);
            jR[(size_t) s] = r * L[(size_t) s] + (1.0f + r) * (R[(size_t) s - 1] + nL[0]);
            r = blend (tract.newReflectionNose, tract.reflectionNose);
            std::vector<float> njR ((size_t) nose + 1), njL ((size_t) nose + 1);
            njR[0] = r * nL[0] + (1.0f + r) * (L[(size_t) s] + R[(size_t) s - 1]);
            njL[(size_t) nose] = nR[(size_t) nose - 1] * tract.lipReflection;
            for (int i = 1; i < nose; ++i)
            {
                const float w = tract.noseReflection[(size_t) i] * (nR[(size_t) i - 1] + nL[(size_t) i]);
                njR[(size_t) i] = nR[(size_t) i - 1] - w;
                njL[(size_t) i] = nL[(size_t) i] + w;
            }

            std::vector<float> expected;
            for (int i = 0; i < n; ++i)
                expected.push_back (jR[(size_t) i] * damp);
            for (int i = 0; i < n; ++i)
                expected.push_back (jL[(size_t) i + 1] * damp);
            for (int i = 0; i < nose; ++i)
                expected.push_back (njR[(size_t) i] * fade);

            stepped.processSample (g, lambda);
            const auto got = waves (stepped);
            ASSERT_EQ (got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR (got[i], expected[i], 2e-4f) << i;
            EXPECT_EQ (stepped.lipOutput, got[(size_t) n - 1]);
            EXPECT_EQ (stepped.noseOutput, got.back());

            // The left-going nasal waves, as the next step's nasal junction will read them.
            for (int i = 0; i < nose; ++i)
                EXPECT_NEAR (stepped.noseLeftWave[(size_t) i], njL[(size_t) i + 1] * fade, 2e-4f) << i;
        }
    }
}
