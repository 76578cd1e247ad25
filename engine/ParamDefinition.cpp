/*
 * Holds the table of every parameter's id, display name, range, default and step, and two lookups
 * over it. Each ROW fixes the first field to "syn_com" and the last two to -1 and 0, so only six
 * columns vary from row to row. A parameter's position in the table is its row number, which
 * findParamRow returns and paramSkew receives.
 */
#include "engine/ParamDefinition.h"

#include <cstring>

// The macro's arguments map in order onto the minimum, maximum, default and step fields. The
// "mstrlphz" row, for example, runs from 600 to 8000 with a default of 4000 in steps of 1, and its
// default is the 4000 Hz that MultiPulseOscillator::prepare sets.
#define ROW(id, name, mn, mx, def, step) { "syn_com", id, name, mn, mx, def, step, -1, 0 }

// The outer braces belong to std::array and the inner ones to its element array, so each ROW
// initialises one ParamDefinition in order.
const std::array<ParamDefinition, numParams> paramDefinitions { {
    ROW ("ps1", "Start", 0, 1, 0.5, 0),
    ROW ("pe1", "Sus", 0, 1, 0.5, 0),
    ROW ("pt1", "Time", 0, 1, 0, 0),
    ROW ("os", "glide", 0, 1, 0, 0),
    ROW ("pw1", "Tight", 0, 1, 0.5, 0),
    ROW ("rf1", "Vibrato", 0, 1, 0, 0),
    ROW ("pl1", "diplo", 0, 1, 0, 0),
    ROW ("md1", "8va Down", 0, 1, 0, 1),
    ROW ("blend1", "BlendOsc", 0, 1, 0, 0),
    ROW ("mstrlphz", "LP", 600, 8000, 4000, 1),
    ROW ("attack1", "A", 0.004, 4, 0.01, 0),
    ROW ("decay1", "D", 0.004, 4, 0.5, 0),
    ROW ("sustain1", "S", 0, 1, 0.5, 0.01),
    ROW ("release1", "R", 0.01, 8, 0.1, 0),
    ROW ("velocity1", "velo", 0, 1, 0, 0.1),
    ROW ("env2on", "Env2 On", 0, 1, 0, 1),
    ROW ("loop2", "loop", 0, 1, 0, 1),
    ROW ("attack2", "A", 0.002, 4, 0.01, 0),
    ROW ("decay2", "D", 0.002, 4, 0.5, 0),
    ROW ("sustain2", "S", 0, 1, 0.5, 0.01),
    ROW ("release2", "R", 0.004, 8, 0.1, 0),
    ROW ("velocity2", "velo", 0, 1, 0, 0.1),
    ROW ("2pw1", "to Tight", -1, 1, 0, 0),
    ROW ("2pw2", "to Vib", -1, 1, 0, 0),
    ROW ("2fs1", "to Freq+", -1, 1, 0, 0),
    ROW ("breathnoise", "Level", 0, 1, 0, 0),
    ROW ("freqnoise", "Shift", -48, 48, 0, 0.1),
    ROW ("typenoise", "Type", 0, 2, 0, 1),
    ROW ("fricative", "Frica~", 0, 1, 0, 0),
    ROW ("volume1", "Volume", 0, 2, 1, 0),
    ROW ("bpfilter1", "BP filters", 0, 1, 0, 0.25),
    ROW ("bpshift1", "Freq+", 0, 24, 12, 0),
    ROW ("bpreso", "Reso", 0, 1, 0, 0),
    ROW ("bpbright", "Bright", 0, 2, 0, 0),
    ROW ("lfowave", "LFO", 0, 1, 0, 0.25),
    ROW ("lforate", "Rate", 0, 1, 0.2, 0),
    ROW ("lfoend", "Pitch", 0, 1, 0, 0),
    ROW ("lfoquantize", "Tight", 0, 1, 0, 0),
    ROW ("lfovolume", "Gain", 0, 1, 0, 0),
    ROW ("tonguex", "X", 0, 1, 0, 0),
    ROW ("tonguey", "Y", 0, 1, 0, 0),
    ROW ("modeconstrs", "Character", 0, 5, 0, 1),
    ROW ("constrx", "Opens", 0, 1, 1, 0),
    ROW ("varirate", "Rate", 0.1, 8, 4, 0),
    ROW ("physireso", "Reso", -1, 1, 0, 0),
    ROW ("physimouth", "physimouth", 0, 1, 1, 1),
    ROW ("chaosx", "~X", 0, 1, 0, 0),
    ROW ("chaosy", "~Y", 0, 1, 0, 0),
    ROW ("chaosrate", "Rate", 0.01, 20, 1, 0),
    ROW ("chaostype", "Type", 0, 1, 0, 0),
    ROW ("chaosmu", "Mu", 0, 1, 0, 0.001),
    ROW ("chaoson", "On", 0, 1, 1, 1),
    ROW ("choiron2", "dark on", 0, 1, 0, 1),
    ROW ("choiron3", "bright on", 0, 1, 0, 1),
    ROW ("choiron4", "mid on", 0, 1, 0, 1),
    ROW ("spread", "spread", 0, 1, 0, 0),
    ROW ("tunings", "tune", 1, 5, 1, 1),
    ROW ("wetmix", "mix", 0, 1, 0, 0),
    ROW ("delay", "delay", 0, 1, 0, 0),
    ROW ("regen", "regen", 0, 1, 0, 0),
    ROW ("mod", "mod", 0, 1, 0, 0),
    ROW ("shimmer", "shim", 0, 1, 0, 0),
    ROW ("mix", "mix", 0, 1, 0, 0),
    ROW ("fxon", "FX on", 0, 1, 0, 1),
    ROW ("mideq", "dB", -12, 12, 0, 0.1),
    ROW ("midhz", "Hz", 220, 8000, 2900, 0),
    // The stored default lies below the range on purpose: the range clamps it to 0.4.
    ROW ("midq", "Q", 0.4, 2, 0, 0),
    ROW ("a4tune", "A4 tune", -1, 1, 0, 0),
    ROW ("pbrange", "PB", 1, 12, 1, 1),
    ROW ("voices", "voices", 2, 10, 4, 1),
} };

#undef ROW

// Gives the three rows named here a skew of 0.6 and every other row 1.0, by row number alone.
double paramSkew (int row) noexcept
{
    return (row == ParamRow::os || row == ParamRow::pl1 || row == ParamRow::blend1) ? 0.6 : 1.0;
}

// Searches the table in order with strcmp, compares ids only (display names such as "Rate"
// repeat), and returns the first row whose id matches exactly, or -1.
int findParamRow (const char* id) noexcept
{
    for (int r = 0; r < numParams; ++r)
        if (std::strcmp (paramDefinitions[(size_t) r].id, id) == 0)
            return r;
    return -1;
}
