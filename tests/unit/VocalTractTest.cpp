#include "engine/VocalTract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    struct GeometryCase
    {
        double sampleRate;
        int segments, lips, blade, tip, noseLength, noseStart;
    };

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
        std::vector<float> waves (tract.rightWave);
        waves.insert (waves.end(), tract.leftWave.begin(), tract.leftWave.end());
        waves.insert (waves.end(), tract.noseRightWave.begin(), tract.noseRightWave.end());
        return waves;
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
