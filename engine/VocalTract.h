#pragma once

#include <vector>

// Kelly-Lochbaum waveguide of the vocal tract: a chain of cylindrical segments from
// the glottis to the lips with a nasal branch joining part-way. The processor steps
// it twice per output sample and reshapes it once per block, so the shape fields are
// public for the tract stage to write.
class VocalTract
{
public:
    explicit VocalTract (int segmentCount);

    // Segment count and geometry follow the sample rate; resets the tract.
    void prepare (double newSampleRate, int maximumBlockSize);

    // Rest shape, silent waves.
    void reset();

    // Silent waves, shape kept.
    void clearWaves() noexcept;

    // Areas and reflection coefficients from the current diameters; the previous
    // coefficients stay in effect for the blend of the next block.
    void updateReflections();

    // One waveguide step; lambda in [0, 1) is the step's position inside the block, which
    // moves the oral areas from those in effect to the latest ones.
    void processSample (float glottalSample, float lambda) noexcept;

    static int segmentCountFor (double sampleRate) noexcept;

    // Geometry.
    int numSegments = 44;
    int lipStart = 39, bladeStart = 10, tipStart = 32, noseLength = 28, noseStart = 17;
    float noseOffset = 0.8f;
    float tongueIndex = 0.0f, tongueDiameter = 0.0f;

    // Oral segments (n) and junctions (n + 1). A step writes the waves of the next step
    // into nextRightWave and nextLeftWave and then swaps them with the current ones. The
    // wave arrays are padded beyond segment n - 1 for whole-vector loops.
    std::vector<float> diameter, restDiameter, targetDiameter, area;
    std::vector<float> rightWave, leftWave, nextRightWave, nextLeftWave;
    // The areas of the previous update, from which a block's steps move to area: each step's
    // area is areaBlendStart * 2^(lambda * areaGrowth); closedWeight marks segments closed
    // all block long. blendedArea and stepReflection hold a step's areas and inner-junction
    // coefficients (stepReflection[j]: the junction between segments j and j + 1). Within a
    // block only the areas movingBegin .. movingEnd - 1 and the junctions junctionsBegin ..
    // junctionsEnd - 1 change. All but areaInEffect are padded like the waves.
    std::vector<float> areaInEffect, areaBlendStart, areaGrowth, closedWeight, blendedArea, stepReflection;
    int movingBegin = 0, movingEnd = 0, junctionsBegin = 0, junctionsEnd = 0;
    // Coefficients of the previous and the latest update, for the junctions at the ends of a block.
    std::vector<float> reflection, newReflection;

    // Nasal segments and junctions; noseDiameter[0] is the velum opening. The waves and
    // noseReflection are padded like the oral waves.
    std::vector<float> noseDiameter, noseArea;
    std::vector<float> noseRightWave, noseLeftWave, nextNoseRightWave, nextNoseLeftWave, noseReflection;

    float sampleRate = 44100.0f;
    float blockDuration = 512.0f / 44100.0f;
    float glottalReflection = 0.75f;
    float lipReflection = -0.85f;
    float noseFade = 1.0f;
    float movementSpeed = 15.0f;
    float velumTarget = 0.01f;
    float damping = 0.999f;
    float reflectionLeft = 1.0f, reflectionRight = 1.0f, reflectionNose = 1.0f;
    float newReflectionLeft = 1.0f, newReflectionRight = 1.0f, newReflectionNose = 1.0f;
    float constrictionIndex = 3.0f;
    float constrictionDiameter = 1.0f;
    float lipOutput = 0.0f, noseOutput = 0.0f;

private:
    void buildGeometry (int segmentCount) noexcept;
    void updateAreaGrowth() noexcept;

    // The step, and its two compiled variants: plain, and with 8-wide vectors for the
    // processors that have them (the same results either way).
    void stepWaves (float glottalSample, float lambda) noexcept;
    void stepPlain (float glottalSample, float lambda) noexcept;
    void stepWide (float glottalSample, float lambda) noexcept;
    void (VocalTract::*stepFunction) (float, float) noexcept = &VocalTract::stepPlain;
};
