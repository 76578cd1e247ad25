#pragma once

#include <array>
#include <cstdint>

// One row of the parameter table. The row index identifies a parameter in memory;
// the id identifies it in stored data (presets, state block, controller map).
struct ParamDefinition
{
    char group[16];
    char id[16];
    char name[128];
    double minimum;
    double maximum;
    double defaultValue;
    double interval;
    int32_t reservedA;
    int32_t reservedB;
};

constexpr int numParams = 70;

extern const std::array<ParamDefinition, numParams> paramDefinitions;

// 2^(1/12): pitch bend, glides, formant shifts and tuning are powers of it.
constexpr double semitoneRatio = 1.0594630943592953;

// Skew of the knob mapping: 0.6 for "glide", "diplo" and "BlendOsc", linear elsewhere.
double paramSkew (int row) noexcept;

// Row of a parameter id, or -1.
int findParamRow (const char* id) noexcept;

// Rows by name, so the engine never uses bare numbers for its parameters.
namespace ParamRow
{
    enum : int
    {
        ps1 = 0, pe1, pt1, os, pw1, rf1, pl1, md1, blend1, mstrlphz,
        attack1, decay1, sustain1, release1, velocity1,
        env2on, loop2, attack2, decay2, sustain2, release2, velocity2,
        toTight, toVib, toFreq, breathnoise, freqnoise, typenoise, fricative, volume1,
        bpfilter1, bpshift1, bpreso, bpbright,
        lfowave, lforate, lfoend, lfoquantize, lfovolume,
        tonguex, tonguey, modeconstrs, constrx, varirate, physireso, physimouth,
        chaosx, chaosy, chaosrate, chaostype, chaosmu, chaoson,
        choiron2, choiron3, choiron4, spread, tunings, wetmix,
        delay, regen, mod, shimmer, mix, fxon,
        mideq, midhz, midq, a4tune, pbrange, voices
    };
}
