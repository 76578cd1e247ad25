/*
 * Draws the response of a high-shelf filter whose gain, frequency and Q come from the "mideq",
 * "midhz" and "midq" parameters. Each change redesigns the filter's coefficients, samples their
 * magnitude at log-spaced frequencies from 40 Hz to 16 kHz, and turns it into a path in a 0..100
 * box, stored under the lock together with the heights. paint draws the frame, the 100, 1k and 10k
 * grid lines and a faint title, then scales the stored path into the frame.
 */
#include "widgets/CFilters_Ctrls.h"

#include "engine/MidEqDesign.h"
#include "engine/ParamDefinition.h"
#include "widgets/DisplayPainting.h"

#include <cmath>

namespace quillmoor
{
    namespace
    {
        constexpr double lowestHz = 40.0;
        constexpr double axisRatio = 400.0;              // 40 Hz .. 16 kHz
        constexpr float lnAxisRatio = 5.991464614868164f; // ln 400
    }

    CFilters_Ctrls::CFilters_Ctrls()
    {
        setInterceptsMouseClicks (false, false);
    }

    CFilters_Ctrls::~CFilters_Ctrls()
    {
        attachments.clear();
    }

    void CFilters_Ctrls::attachToParameters (juce::AudioProcessorValueTreeState& state)
    {
        attachments.clear();
        attachments.attach (state, findParamRow ("mideq"), [this] (float v) { setGainDb (v); });
        attachments.attach (state, findParamRow ("midhz"), [this] (float v) { setFrequency (v); });
        attachments.attach (state, findParamRow ("midq"), [this] (float v) { setQ (v); });
    }

    void CFilters_Ctrls::setGainDb (float decibels)
    {
        // The gain is kept as the factor MidEqDesign works with, not in decibels.
        gain = MidEqDesign::gainFactor (decibels);
        updateResponse();
    }

    void CFilters_Ctrls::setFrequency (float hz)
    {
        frequency = hz;
        updateResponse();
    }

    void CFilters_Ctrls::setQ (float newQ)
    {
        q = newQ;
        updateResponse();
    }

    double CFilters_Ctrls::pointFrequency (int i) noexcept
    {
        // Points are spread evenly on a log axis: i = 0 gives 40 Hz, the last index 40 × 400 = 16
        // kHz, and the middle index 40 × √400 = 800 Hz.
        return lowestHz * std::pow (axisRatio, (double) i / (double) (numPoints - 1));
    }

    void CFilters_Ctrls::updateResponse()
    {
        // Without coefficients to write into, nothing is recomputed and the stored path stays as
        // it was.
        if (filter.coefficients == nullptr)
            return;

        *filter.coefficients = MidEqDesign::highShelf ((double) sampleRate, frequency, q, gain);

        std::array<double, numPoints> frequencies {}, magnitudes {};
        for (int i = 0; i < numPoints; ++i)
            frequencies[(size_t) i] = pointFrequency (i);
        filter.coefficients->getMagnitudeForFrequencyArray (frequencies.data(), magnitudes.data(), (size_t) numPoints,
                                                            (double) sampleRate);

        std::array<float, numPoints> newHeights {};
        for (size_t i = 0; i < newHeights.size(); ++i)
        {
            const double m = magnitudes[i];
            // Zero or tiny magnitudes are held at −100 dB, so log10 never sees 0.
            const double db = m > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (m)) : -100.0;
            // Maps +18 dB to 0 (top), 0 dB to 50 (the frame's middle line) and −18 dB to 100
            // (bottom): +6 dB gives 100 − 24 × 100 / 36 ≈ 33.3. Gains beyond ±18 dB fall outside
            // the box.
            newHeights[i] = (float) (100.0 - (db + 18.0) * 100.0 / 36.0);
        }

        juce::Path path;
        path.preallocateSpace (3 * numPoints + 40);
        // x is the point's index, so the evenly scaled points follow their log spacing across the
        // frame.
        path.startNewSubPath (0.0f, newHeights[0]);
        for (int i = 1; i < numPoints; ++i)
            path.lineTo ((float) i, newHeights[(size_t) i]);
        // Corner specks keep the bounds at the full box whatever the curve does.
        for (const auto& corner : { juce::Point<float> (0.0f, 0.0f), { 99.9f, 0.0f }, { 99.9f, 99.9f }, { 0.0f, 99.9f } })
            path.addRectangle (corner.x, corner.y, 0.1f, 0.1f);

        {
            // Path and heights are swapped in together, so getCurveHeights and paint see the same
            // response.
            const juce::ScopedLock sl (lock);
            storedPath.swapWithPath (path);
            heights = newHeights;
        }
        repaint();
    }

    std::array<float, CFilters_Ctrls::numPoints> CFilters_Ctrls::getCurveHeights() const
    {
        const juce::ScopedLock sl (lock);
        return heights;
    }

    float CFilters_Ctrls::gridLinePosition (float hz, int innerWidth) noexcept
    {
        // Same log axis as the curve: with innerWidth 101, 100 Hz lands at about 15.3, 1 kHz at
        // 53.7 and 10 kHz at 92.2.
        const float x = std::log (hz / (float) lowestHz) * (float) (innerWidth - 1) / lnAxisRatio;
        // A position within 2 pixels of the left edge or past the width returns −1, which
        // drawGridLine takes as no line.
        return x >= 2.0f && x <= (float) innerWidth ? x : -1.0f;
    }

    void CFilters_Ctrls::drawGridLine (juce::Graphics& g, juce::Path& frame, float hz, const juce::String& text,
                                       int innerWidth, int innerHeight, juce::Colour colour) const
    {
        const float x = gridLinePosition (hz, innerWidth);
        if (x < 0.0f)
            return;

        // The line joins the frame path, offset by the 2-pixel inset, and is stroked with the
        // frame later; only its label is drawn here.
        frame.startNewSubPath (2.0f + x, 2.0f);
        frame.lineTo (2.0f + x, 2.0f + (float) innerHeight);
        g.setColour (colour);
        // The label starts 9% of the width left of its line, with its baseline at innerHeight.
        g.drawSingleLineText (text, (int) (2.0f + x - 0.09f * (float) innerWidth), innerHeight, juce::Justification::left);
    }

    void CFilters_Ctrls::paint (juce::Graphics& g)
    {
        // The drawing area is inset 2 pixels on every side.
        const int W = getWidth() - 4, H = getHeight() - 4;
        if (! isShowing() || W < 2 || H < 2)
            return;

        juce::Path curve;
        {
            const juce::ScopedLock sl (lock);
            curve = storedPath;
        }

        const auto frameArea = juce::Rectangle<float> (2.0f, 2.0f, (float) W, (float) H);
        juce::Path frame;
        // The middle line marks 0 dB, where the curve's heights put 50.
        frame.startNewSubPath (2.0f, (float) H * 0.5f + 2.0f);
        frame.lineTo ((float) W + 2.0f, (float) H * 0.5f + 2.0f);
        frame.addRectangle (frameArea);

        auto& lf = getLookAndFeel();
        const auto c = lf.findColour (juce::Label::textColourId);
        // Label text scales with the height: H = 50 gives 16-pixel text.
        labelFont.setHeight ((float) juce::roundToInt (0.32f * (float) H));
        g.setFont (labelFont);

        static const std::array<std::pair<float, const char*>, 3> gridLines { { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } } };
        for (const auto& [hz, text] : gridLines)
            drawGridLine (g, frame, hz, text, W, H, c);

        g.setColour (lf.findColour (juce::Slider::thumbColourId).brighter (0.1f).withAlpha ((juce::uint8) 0x99));
        // One stroke draws the box, the middle line and every grid line added to the frame.
        g.strokePath (frame, DisplayPainting::stroke (0.01f * (float) W));

        g.setColour (c.withAlpha ((juce::uint8) 0x33));
        g.setFont (labelFont.withHeight (0.5f * (float) H));
        g.drawSingleLineText ("High Shelf", (int) (0.146f * (float) W + 2.0f), (int) (0.38f * (float) H + 2.0f),
                              juce::Justification::left);

        if (curve.isEmpty())
            return;
        // The curve is scaled to its path's bounds, which the corner specks make at least the
        // 0..100 box.
        curve.applyTransform (curve.getTransformToScaleToFit (frameArea, false));
        g.setColour (c.withAlpha ((juce::uint8) 0x99));
        g.strokePath (curve, DisplayPainting::stroke (0.02f * (float) W));
    }
}
