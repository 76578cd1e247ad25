#include "engine/VocalTract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Where the compiler can build it, a second variant of the step runs its loops on 8-wide
// vectors; processors that have them use it. Element-wise float arithmetic only: both
// variants give the same results to the bit (neither fuses a multiply with an add).
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__)
 #define TRACT_WIDE_STEP 1
#else
 #define TRACT_WIDE_STEP 0
#endif

namespace
{
    // Stands in for a closed end of a block's area blend: a geometric blend needs a floor.
    constexpr float nearlyClosedArea = 1.0e-6f;

    // 2^y for |y| < 100 to about 1e-4, exactly 1 at 0; plain arithmetic so that the
    // segment loops vectorise.
    [[gnu::always_inline]] inline float exp2Approx (float y) noexcept
    {
        const int k = (int) (y + 128.0f) - 128;
        const float f = y - (float) k;
        const float p = 1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.05550411f + f * (0.009618129f + f * 0.001333356f))));
        const auto bits = (uint32_t) (k + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }

    // Segment loops run over whole vectors of this many floats; the arrays they touch
    // are padded so that no loop needs a scalar tail.
    constexpr int vectorWidth = 8;

    inline int wholeVectors (int count) noexcept
    {
        return (count + vectorWidth - 1) / vectorWidth * vectorWidth;
    }

    inline int vectorStart (int index) noexcept
    {
        return index / vectorWidth * vectorWidth;
    }

    // Reflection of an inner junction from the areas on its two sides. A segment closed
    // all block long reflects nearly everything; arithmetic rather than a branch keeps
    // the loops vectorised.
    [[gnu::always_inline]] inline float junctionReflection (float before, float after, float closed,
                                                           float damp) noexcept
    {
        const float ratio = (before - after) / (before + after + 1.0e-30f);
        return ratio + closed * (damp - ratio);
    }

    // The segment loops of a step, over whole vectors from begin to end (multiples of the
    // vector width).

    // Each area moves geometrically from the one in effect (start) toward the latest.
    [[gnu::always_inline]] inline void blendAreas (float* __restrict area, const float* __restrict start,
                                                   const float* __restrict growth, float lambda, int begin,
                                                   int end) noexcept
    {
        for (int i = begin; i < end; ++i)
            area[i] = start[i] * exp2Approx (lambda * growth[i]);
    }

    // reflect[j]: the junction between segments j and j + 1.
    [[gnu::always_inline]] inline void blendJunctions (float* __restrict reflect, const float* __restrict area,
                                                       const float* __restrict closed, float damp, int begin,
                                                       int end) noexcept
    {
        for (int j = begin; j < end; ++j)
            reflect[j] = junctionReflection (area[j], area[j + 1], closed[j + 1], damp);
    }

    // Scattering at the junctions between segments j and j + 1 (coefficient reflect[j]):
    // the waves of the next step, scaled by gain.
    [[gnu::always_inline]] inline void scatter (float* __restrict nextRight, float* __restrict nextLeft,
                                                const float* __restrict right, const float* __restrict left,
                                                const float* __restrict reflect, float gain, int end) noexcept
    {
        for (int j = 0; j < end; ++j)
        {
            const float w = reflect[j] * (right[j] + left[j + 1]);
            nextRight[j + 1] = (right[j] - w) * gain;
            nextLeft[j] = (left[j + 1] + w) * gain;
        }
    }
}

VocalTract::VocalTract (int segmentCount)
{
    buildGeometry (segmentCount);
#if TRACT_WIDE_STEP
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        stepFunction = &VocalTract::stepWide;
#endif
}

int VocalTract::segmentCountFor (double newSampleRate) noexcept
{
    const float f = (float) newSampleRate;
    const int n = (int) std::nearbyint (44.0f * f / 44100.0f);
    // Fewer segments would leave the nasal branch and the tongue without room.
    return n < 25 ? 24 : n;
}

void VocalTract::buildGeometry (int segmentCount) noexcept
{
    numSegments = segmentCount;
    const float scale = (float) segmentCount / 44.0f;
    lipStart = (int) std::floor (scale * 39.0f);
    bladeStart = (int) std::floor (scale * 10.0f);
    tipStart = (int) std::floor (scale * 32.0f);
    noseLength = (int) std::floor (scale * 28.0f);
    noseStart = segmentCount - noseLength + 1;
}

void VocalTract::prepare (double newSampleRate, int maximumBlockSize)
{
    buildGeometry (segmentCountFor (newSampleRate));
    reset();
    sampleRate = (float) newSampleRate;
    blockDuration = (float) maximumBlockSize / sampleRate;
    damping = (float) std::pow (0.999, 44100.0 / newSampleRate);
    // Again, so that a closed segment reflects with this rate's damping.
    reset();
}

void VocalTract::reset()
{
    const auto n = (size_t) numSegments;
    const auto nose = (size_t) noseLength;
    // The step's loops run over whole vectors, one junction beyond the last: room for both.
    const auto paddedSegments = (size_t) wholeVectors (numSegments) + 1;
    const auto paddedNose = (size_t) wholeVectors (noseLength) + 1;

    for (auto* v : { &diameter, &restDiameter, &targetDiameter, &area, &areaInEffect })
        v->assign (n, 0.0f);
    for (auto* v : { &rightWave, &leftWave, &nextRightWave, &nextLeftWave, &areaBlendStart, &areaGrowth,
                     &closedWeight, &blendedArea, &stepReflection })
        v->assign (paddedSegments, 0.0f);
    for (auto* v : { &reflection, &newReflection })
        v->assign (n + 1, 0.0f);
    for (auto* v : { &noseDiameter, &noseArea })
        v->assign (nose, 0.0f);
    for (auto* v : { &noseRightWave, &noseLeftWave, &nextNoseRightWave, &nextNoseLeftWave, &noseReflection })
        v->assign (paddedNose, 0.0f);
    lipOutput = noseOutput = 0.0f;

    const float nf = (float) numSegments;
    constrictionIndex = 3.0f * nf / 44.0f;

    for (size_t i = 0; i < n; ++i)
    {
        const float fi = (float) i;
        const float d = fi < 7.0f * nf / 44.0f - 0.5f ? 0.6f : (fi < 12.0f * nf / 44.0f ? 1.1f : 1.5f);
        diameter[i] = restDiameter[i] = targetDiameter[i] = d;
    }

    for (size_t i = 0; i < nose; ++i)
    {
        const float d = 2.0f * (float) i / (float) noseLength;
        noseDiameter[i] = d < 1.0f ? std::min (1.9f, 0.4f + 1.6f * d) : std::min (1.9f, 0.5f + 1.5f * (2.0f - d));
    }

    newReflectionLeft = newReflectionRight = newReflectionNose = 0.0f;
    updateReflections();
    // Equal areas in effect until the first reshaping, as the zeroed coefficients in effect say.
    std::fill (areaInEffect.begin(), areaInEffect.end(), 1.0f);
    updateAreaGrowth();

    for (size_t i = 0; i < nose; ++i)
        noseArea[i] = noseDiameter[i] * noseDiameter[i];
    noseReflection[0] = 0.0f;
    for (size_t i = 1; i < nose; ++i)
        noseReflection[i] = (noseArea[i - 1] - noseArea[i]) / (noseArea[i - 1] + noseArea[i]);

    // The velum starts at its target; its area follows with the first reshaping.
    noseDiameter[0] = velumTarget;
}

void VocalTract::clearWaves() noexcept
{
    for (auto* v : { &rightWave, &leftWave, &nextRightWave, &nextLeftWave, &noseRightWave, &noseLeftWave,
                     &nextNoseRightWave, &nextNoseLeftWave })
        std::fill (v->begin(), v->end(), 0.0f);
    lipOutput = noseOutput = 0.0f;
}

void VocalTract::updateReflections()
{
    const int n = numSegments;
    std::copy (area.begin(), area.end(), areaInEffect.begin());
    for (int i = 0; i < n; ++i)
        area[(size_t) i] = diameter[(size_t) i] * diameter[(size_t) i];

    for (int i = 1; i < n; ++i)
    {
        const auto k = (size_t) i;
        reflection[k] = newReflection[k];
        // A closed segment reflects nearly everything instead of dividing by zero.
        newReflection[k] = area[k] == 0.0f ? damping : (area[k - 1] - area[k]) / (area[k - 1] + area[k]);
    }

    updateAreaGrowth();

    reflectionLeft = newReflectionLeft;
    reflectionRight = newReflectionRight;
    reflectionNose = newReflectionNose;

    const auto s = (size_t) noseStart;
    const float sum = area[s] + area[s + 1] + noseArea[0];
    newReflectionLeft = (2.0f * area[s] - sum) / sum;
    newReflectionRight = (2.0f * area[s + 1] - sum) / sum;
    newReflectionNose = (2.0f * noseArea[0] - sum) / sum;
}

void VocalTract::updateAreaGrowth() noexcept
{
    const int n = numSegments;
    int firstMoving = n, lastMoving = -1;

    for (int i = 0; i < n; ++i)
    {
        const auto k = (size_t) i;
        const bool closed = areaInEffect[k] == 0.0f && area[k] == 0.0f;
        const float start = std::max (areaInEffect[k], nearlyClosedArea);
        areaBlendStart[k] = closed ? 0.0f : start;
        areaGrowth[k] = std::log2 (std::max (area[k], nearlyClosedArea) / start);
        closedWeight[k] = closed ? 1.0f : 0.0f;

        if (areaGrowth[k] != 0.0f)
        {
            firstMoving = std::min (firstMoving, i);
            lastMoving = i;
        }
    }

    // A segment that keeps its area blends to exactly its start at every step: its area and
    // the junctions between two such segments hold for the whole block. The padding beyond
    // the lips has zero area.
    const auto padded = blendedArea.size();
    std::copy (areaBlendStart.begin(), areaBlendStart.end(), blendedArea.begin());
    for (size_t j = 0; j + 1 < padded; ++j)
        stepReflection[j] = junctionReflection (blendedArea[j], blendedArea[j + 1], closedWeight[j + 1], damping);

    // The steps recompute the moving segments' areas and the junctions beside them
    // (stepReflection[j] belongs to the junction between segments j and j + 1), in whole vectors.
    if (lastMoving < 0)
    {
        movingBegin = movingEnd = junctionsBegin = junctionsEnd = 0;
        return;
    }
    movingBegin = vectorStart (firstMoving);
    movingEnd = wholeVectors (lastMoving + 1);
    junctionsBegin = vectorStart (std::max (firstMoving - 1, 0));
    junctionsEnd = wholeVectors (std::min (lastMoving + 1, n - 1));
}

[[gnu::always_inline]] inline void VocalTract::stepWaves (float glottalSample, float lambda) noexcept
{
    const int n = numSegments;
    const int s = noseStart;
    const int nose = noseLength;

    // The waves of this step are read from one pair of arrays and the next step's written
    // into the other, damped on the way; the pairs then swap. Loops run over whole vectors:
    // the padding beyond the lips (and beyond the nostrils) takes harmless values, and the
    // wave arriving back from the lips is written after the loop.
    const float* const R = rightWave.data();
    const float* const L = leftWave.data();
    float* const nextR = nextRightWave.data();
    float* const nextL = nextLeftWave.data();
    const float damp = damping;

    // Inside a block each area moves geometrically from the one in effect to the latest.
    // For small changes the coefficients then move as a linear blend of them would, but a
    // closing segment shrinks by the same ratio at every step: with a linear blend the
    // implied areas collapse within the last steps of a block, and a moving closure pumps
    // energy into the tract until it bursts. Only the moving segments and the junctions
    // beside them change from step to step.
    blendAreas (blendedArea.data(), areaBlendStart.data(), areaGrowth.data(), lambda, movingBegin, movingEnd);
    blendJunctions (stepReflection.data(), blendedArea.data(), closedWeight.data(), damp, junctionsBegin, junctionsEnd);

    scatter (nextR, nextL, R, L, stepReflection.data(), damp, wholeVectors (n - 1));
    nextR[0] = (L[0] * glottalReflection + glottalSample) * damp;
    nextL[n - 1] = (R[n - 1] * lipReflection) * damp;

    // The three-way junction blends from the latest coefficients toward those in effect.
    const float* const nR = noseRightWave.data();
    const float* const nL = noseLeftWave.data();
    float* const nextNR = nextNoseRightWave.data();
    float* const nextNL = nextNoseLeftWave.data();
    const float fade = noseFade;
    const float oldWeight = 1.0f - lambda;

    float r = newReflectionLeft * oldWeight + reflectionLeft * lambda;
    nextL[s - 1] = (r * R[s - 1] + (1.0f + r) * (nL[0] + L[s])) * damp;
    r = newReflectionRight * oldWeight + reflectionRight * lambda;
    nextR[s] = (r * L[s] + (1.0f + r) * (R[s - 1] + nL[0])) * damp;
    r = newReflectionNose * oldWeight + reflectionNose * lambda;
    const float intoNose = (r * nL[0] + (1.0f + r) * (L[s] + R[s - 1])) * fade;

    // noseReflection[j + 1] belongs to the junction between nasal segments j and j + 1.
    scatter (nextNR, nextNL, nR, nL, noseReflection.data() + 1, fade, wholeVectors (nose - 1));
    nextNR[0] = intoNose;
    nextNL[nose - 1] = (nR[nose - 1] * lipReflection) * fade;

    rightWave.swap (nextRightWave);
    leftWave.swap (nextLeftWave);
    noseRightWave.swap (nextNoseRightWave);
    noseLeftWave.swap (nextNoseLeftWave);
    lipOutput = rightWave[(size_t) n - 1];
    noseOutput = noseRightWave[(size_t) nose - 1];
}

void VocalTract::stepPlain (float glottalSample, float lambda) noexcept
{
    stepWaves (glottalSample, lambda);
}

#if TRACT_WIDE_STEP
__attribute__ ((target ("avx2"))) void VocalTract::stepWide (float glottalSample, float lambda) noexcept
{
    stepWaves (glottalSample, lambda);
}
#endif

void VocalTract::processSample (float glottalSample, float lambda) noexcept
{
    (this->*stepFunction) (glottalSample, lambda);
}
