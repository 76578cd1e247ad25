#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Value-to-text rules of the parameters. Each takes the plain value (already clamped
// and snapped by the framework) and the host's maximum length, which they ignore.
namespace ParameterText
{
    juce::String semitoneOffsetToText (float v, int maxLength);
    juce::String glideTimeToText (float v, int maxLength);
    juce::String twoDecimalsText (float v, int maxLength);
    juce::String lowPassToText (float v, int maxLength);
    juce::String envelopeTimeToText (float v, int maxLength);
    juce::String sustainLevelToText (float v, int maxLength);
    juce::String velocitySensitivityToText (float v, int maxLength);
    juce::String volumeToText (float v, int maxLength);
    juce::String formantFilterToText (float v, int maxLength);
    juce::String lfoWaveToText (float v, int maxLength);
    juce::String lfoRateToText (float v, int maxLength);
    juce::String variRateToText (float v, int maxLength);
    juce::String tuningsToText (float v, int maxLength);
    juce::String choirWetMixToText (float v, int maxLength);
    juce::String fxMixToText (float v, int maxLength);
    juce::String eqGainToText (float v, int maxLength);
    juce::String eqFrequencyToText (float v, int maxLength);
    juce::String a4TuneToText (float v, int maxLength);

    // Text to value for "A4 tune": the leading number is a frequency in Hz.
    // Returns fallback when the text cannot give a legal tuning (no number, a negative frequency),
    // and NaN when its number is not finite (see valueFromText).
    float a4TuneFromText (const juce::String& text, float fallback);

    // Text to value of the other rows: the leading number as the framework reads it (0 when there
    // is none), within the range. NaN when that number is not finite ("nan", "inf", "1e999"): such
    // a text names no value, and the plug-in's callers refuse it (the host's text conversion
    // answers that it cannot read it; a value box calls this only for a text that holdsNumber).
    float valueFromText (const juce::String& text, float minimum, float maximum);

    // Whether a typed text starts with a finite number (after blanks and a sign), as a value box
    // reads it.
    bool holdsNumber (const juce::String& text);

    using ToText = juce::String (*) (float, int);

    // The rule of a table row, or nullptr where the framework's own text applies.
    ToText ruleForRow (int row) noexcept;

    // Decimal text with exactly d decimals, independent of the C locale.
    juce::String fixed (double x, int decimals);
}
