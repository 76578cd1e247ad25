/*
 * Draws an example trace of the chaos modulator for the polled "chaostype" and "chaosmu" values.
 * The timer calls pollParameters, which reads both raw parameter atomics, keeps the last accepted
 * values and, on a move of 0.01 or more, marks the path stale and asks for a repaint. paint always
 * draws the frame and the centre line. It rebuilds the path from computeCurve only when the path
 * is stale, so the modulator runs once per change or resize rather than on every paint.
 */
#include "widgets/CLFODisplay.h"

#include "widgets/DisplayPainting.h"

#include <cmath>

namespace quillmoor
{
    CLFODisplay::~CLFODisplay()
    {
        // Stopping here keeps timerCallback from running while the component is being destroyed.
        stopTimer();
    }

    void CLFODisplay::setParameterState (juce::AudioProcessorValueTreeState* state)
    {
        parameterState = state;
        // A null state clears both pointers, which makes pollParameters return false at once.
        typeValue = state != nullptr ? state->getRawParameterValue ("chaostype") : nullptr;
        muValue = state != nullptr ? state->getRawParameterValue ("chaosmu") : nullptr;
    }

    void CLFODisplay::timerCallback()
    {
        pollParameters();
    }

    bool CLFODisplay::pollParameters()
    {
        // Hidden or unbound displays neither read the parameters nor repaint.
        if (! isShowing() || parameterState == nullptr || typeValue == nullptr || muValue == nullptr)
            return false;

        bool changed = false;
        mix = typeValue->load (std::memory_order_relaxed);
        // lastMix and lastMu start at -1, so the first poll counts as a change for any value more
        // than 0.01 away from -1.
        if (std::abs (lastMix - mix) >= 0.01f)
        {
            lastMix = mix;
            changed = true;
        }

        mu = muValue->load (std::memory_order_relaxed);
        if (std::abs (lastMu - mu) >= 0.01f)
        {
            lastMu = mu;
            changed = true;
        }

        if (changed)
        {
            pathStale = true;
            repaint();
        }
        return changed;
    }

    const std::vector<float>& CLFODisplay::computeCurve()
    {
        // Cleared first so that a zero-width component returns an empty curve.
        curve.clear();
        const int w = getWidth();
        if (w <= 0)
            return curve;

        // One "second" spans the width, so the speed is 11 cycles per width. The speed
        // factors come from the current Mu, set before the rate uses them.
        const auto rate = (float) w;
        chaosModulator.prepare (rate);
        chaosModulator.setMu (mu);
        chaosModulator.setRate (11.0f);
        chaosModulator.mix = mix;
        chaosModulator.reset();
        chaosModulator.setMu (mu);

        curve.reserve ((size_t) w);
        for (int x = 0; x < w; ++x)
            curve.push_back (chaosModulator.getNextSample());
        return curve;
    }

    void CLFODisplay::resized()
    {
        // A new width changes the number of samples, so the next paint rebuilds the path.
        pathStale = true;
    }

    void CLFODisplay::paint (juce::Graphics& g)
    {
        if (! isShowing())
            return;

        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto colour = getLookAndFeel().findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0x80);
        g.setColour (colour);
        g.drawRect (juce::Rectangle<float> (0.25f, 0.25f, juce::jmax (0.0f, w - 0.5f), juce::jmax (0.0f, h - 0.5f)), 0.5f);
        g.fillRect (juce::Rectangle<float> (0.0f, h * 0.5f, w, 1.0f));

        // The width check also protects curve[0] below, which an empty curve would not have.
        if (! drawCurve || getWidth() <= 0)
            return;

        if (pathStale)
        {
            computeCurve();
            // y maps -1.4 to the bottom edge and +1.4 to the top; with h = 40 a value of 0 lands
            // at 20, and 0.7 lands at 40 - 40 × 2.1 / 2.8 = 10.
            const auto y = [h] (float v) { return h - h * (v + 1.4f) / 2.8f; };
            path.clear();
            path.preallocateSpace (3 * ((int) curve.size() + 1));
            path.startNewSubPath (0.0f, y (curve[0]));
            for (size_t x = 1; x < curve.size(); ++x)
                path.lineTo ((float) x, y (curve[x]));
            pathStale = false;
        }

        g.strokePath (path, DisplayPainting::stroke (1.0f));
    }
}
