#pragma once

// A value for every parameter that neither its default nor its neighbours share, in plain units:
// on the parameter's own grid where it has one, a switch the other way from its default, and the
// two pitch rows on their knobs' semitone grid (1/72). What an editor opened on them must leave.
#include "engine/ParamDefinition.h"

#include <cmath>

namespace oddvalues
{
inline double plain (int row)
{
    const auto& d = paramDefinitions[(size_t) row];
    const double span = d.maximum - d.minimum;

    if (d.interval >= span)
        return d.defaultValue >= d.minimum + 0.5 * span ? d.minimum : d.maximum;

    const double fraction = 0.137 + 0.0113 * row;
    if (row == ParamRow::ps1 || row == ParamRow::pe1)
        return std::round (fraction * 72.0) / 72.0;

    const double v = d.minimum + fraction * span;
    return d.interval > 0.0 ? d.minimum + d.interval * std::round ((v - d.minimum) / d.interval) : v;
}

// How close a value read back must be: float rounding of the plain value.
inline double tolerance (int row)
{
    const auto& d = paramDefinitions[(size_t) row];
    return 1.0e-6 * (d.maximum - d.minimum) + 1.0e-6 * std::abs (plain (row));
}
} // namespace oddvalues
