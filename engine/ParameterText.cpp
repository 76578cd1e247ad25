/*
 * Turns the plain values of the parameter table into display text, and typed text back into
 * values. ruleForRow gives the framework one ToText rule per row, or nullptr for its default text;
 * several rules use the same formula the processor uses for that row. valueFromText and
 * a4TuneFromText read text the other way and return NaN for a non-finite number, which callers
 * refuse; holdsNumber lets a value box test a text first. fixed writes decimals that do not depend
 * on the C locale.
 */
#include "engine/ParameterText.h"
#include "engine/ParamDefinition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ParameterText
{
namespace
{
    // Nearest integer, halves to even (default rounding mode).
    long long nearest (float x) { return (long long) std::nearbyint ((double) x); }
    juce::String intText (long long n) { return juce::String ((juce::int64) n); }
}

juce::String fixed (double x, int decimals)
{
    if (! std::isfinite (x))
        return std::isnan (x) ? "nan" : (x > 0 ? "inf" : "-inf");

    // to_chars writes no terminator, so the text's length comes from the end pointer it returns.
    char buffer[400];
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::fixed, decimals);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

// Maps 0..1 onto -36..+36 semitones: v = 0.75 gives 18, shown as "+18 st"; v = 0.5 gives "0 st"
// with no sign.
juce::String semitoneOffsetToText (float v, int)
{
    const auto n = nearest ((v + v - 1.0f) * 36.0f);
    return (n >= 1 ? "+" : "") + intText (n) + " st";
}

// Same cubic curve as the processor's glide time: v = 0 shows 10 ms and v = 1 shows 6310 ms.
juce::String glideTimeToText (float v, int)
{
    const float c = v * v * v;
    const auto t = (int) (((double) c * 6.3 + 0.01) * 1000.0 + 0.5);
    return intText (t) + " ms";
}

juce::String twoDecimalsText (float v, int) { return fixed (v, 2); }

juce::String lowPassToText (float v, int) { return intText (nearest (v)) + " Hz" + ":soft LP filter"; }

juce::String envelopeTimeToText (float v, int) { return intText ((int) (v * 1000.0f + 0.5f)) + " ms"; }

juce::String sustainLevelToText (float v, int) { return intText ((int) (v * 100.0f + 0.5f)) + " lvl"; }

// Truncates instead of rounding, so 0.99 shows 9 and only 1.0 shows 10.
juce::String velocitySensitivityToText (float v, int) { return intText ((int) (v * 10.0f)); }

juce::String volumeToText (float v, int)
{
    if (v <= 0.0f)
        return "off";
    // Amplitude to decibels, floored at -100: v = 0.5 shows "-6.0 dB"; zero and below show "off"
    // rather than minus infinity.
    return fixed (std::max (20.0f * std::log10 (v), -100.0f), 1) + " dB";
}

juce::String formantFilterToText (float v, int)
{
    // The same truncation of v * 4 as the processor's formant mode: 0.5 selects case 2, and 1.25
    // or more falls to the blank default.
    switch ((int) (v * 4.0f))
    {
        case 0: return "off";
        case 1: return "1 [ao]";
        case 2: return juce::String::fromUTF8 ("2 [\xc3\xa6]");
        case 3: return "3 [ou]";
        case 4: return "4 [ue]";
        default: return " ";
    }
}

juce::String lfoWaveToText (float v, int)
{
    switch ((int) (v * 4.0f))
    {
        case 0: return "LFO off";
        case 1: return "sinus";
        case 2: return "triangle";
        case 3: return "square";
        case 4: return "random";
        default: return " ";
    }
}

// 0.1 * 100^v, the processor's LFO rate formula: v = 0 is 0.1 Hz, 0.5 is 1 Hz and 1 is 10 Hz.
juce::String lfoRateToText (float v, int) { return fixed (0.1f * std::pow (100.0f, v), 2) + " Hz"; }

// At or below 0.16 the processor leaves its variable LFO still, so the text says OFF.
juce::String variRateToText (float v, int) { return v > 0.16f ? fixed (v, 1) + " Hz" : juce::String ("OFF"); }

juce::String tuningsToText (float v, int)
{
    // Rounds to the nearest integer; 0, 1 and anything above 5 all read "off".
    switch (nearest (v))
    {
        case 2: return "10 cents detune";
        case 3: return "20 cents detune";
        case 4: return "fourth";
        case 5: return "fifth";
        default: return "off";
    }
}

// Half the scale of fxMixToText: v = 1 reads "Dry/Wet 50%".
juce::String choirWetMixToText (float v, int) { return "Dry/Wet " + intText (nearest (v * 50.0f)) + "%"; }

juce::String fxMixToText (float v, int) { return "Dry/Wet " + intText (nearest (v * 100.0f)) + "%"; }

juce::String eqGainToText (float v, int) { return (v > 0.0f ? "+" : "") + fixed (v, 1) + " dB"; }

juce::String eqFrequencyToText (float v, int)
{
    // Strictly above 1000: 2500 reads "2.5K Hz", while 1000 stays "1000 Hz".
    if (v > 1000.0f)
        return fixed (v / 1000.0f, 1) + "K" + " Hz";
    return intText (nearest (v)) + " Hz";
}

// v counts semitones around 440 Hz: 1 shows 466.16 Hz and -1 shows 415.30 Hz.
juce::String a4TuneToText (float v, int) { return fixed (440.0 * std::pow (semitoneRatio, (double) v), 2) + " Hz"; }

namespace
{
    // The framework reads "nan" and "inf" as numbers, and a number beyond a double as infinite.
    bool holdsNonFiniteNumber (const juce::String& text) { return ! std::isfinite (text.getDoubleValue()); }

    const float noValue = std::numeric_limits<float>::quiet_NaN();
}

// ".5", "-.5" and "+3" pass. "nan" fails the digit test, and "1e999" fails the finite test.
bool holdsNumber (const juce::String& text)
{
    auto rest = text.trimStart();
    if (rest.startsWithChar ('+') || rest.startsWithChar ('-'))
        rest = rest.substring (1);
    if (rest.startsWithChar ('.'))
        rest = rest.substring (1);
    return juce::CharacterFunctions::isDigit (rest[0]) && ! holdsNonFiniteNumber (text);
}

float valueFromText (const juce::String& text, float minimum, float maximum)
{
    const auto x = text.getDoubleValue();
    if (! std::isfinite (x))
        return noValue;
    // Limited while still a double: beyond float's range the narrowing is undefined.
    return (float) juce::jlimit ((double) minimum, (double) maximum, x);
}

float a4TuneFromText (const juce::String& text, float fallback)
{
    if (holdsNonFiniteNumber (text))
        return noValue;

    // A text that is no number (a stray blank, a word) names no tuning.
    if (! holdsNumber (text))
        return fallback;

    // Limited while still a double: beyond float's range the narrowing is undefined.
    const auto x = (float) std::min (text.getDoubleValue(), (double) std::numeric_limits<float>::max());

    // A negative frequency has no tuning: keep what the parameter had.
    if (std::isnan (x) || x < 0.0f)
        return fallback;

    // The inverse of a4TuneToText: 466.16 Hz gives about +1, and 880 Hz gives +12, which is
    // clamped to 1.
    const float value = -12.0f * std::log2 (440.0f / x);
    if (std::isnan (value))
        return fallback;
    return juce::jlimit (-1.0f, 1.0f, value); // 0 Hz gives -inf: the lowest tuning
}

// A row without a case gets nullptr and keeps the framework's own text; several rows share one
// rule.
ToText ruleForRow (int row) noexcept
{
    using namespace ParamRow;
    switch (row)
    {
        case ps1: case pe1: return semitoneOffsetToText;
        case pt1: return glideTimeToText;
        case pw1: case rf1: case toTight: case toVib: case toFreq: case tonguex: case tonguey: case chaosrate:
            return twoDecimalsText;
        case mstrlphz: return lowPassToText;
        case attack1: case decay1: case release1: case attack2: case decay2: case release2:
            return envelopeTimeToText;
        case sustain1: case sustain2: return sustainLevelToText;
        case velocity1: case velocity2: return velocitySensitivityToText;
        case volume1: return volumeToText;
        case bpfilter1: return formantFilterToText;
        case lfowave: return lfoWaveToText;
        case lforate: return lfoRateToText;
        case varirate: return variRateToText;
        case tunings: return tuningsToText;
        case wetmix: return choirWetMixToText;
        case mix: return fxMixToText;
        case mideq: return eqGainToText;
        case midhz: return eqFrequencyToText;
        case a4tune: return a4TuneToText;
        default: return nullptr;
    }
}
}
