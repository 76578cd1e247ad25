/*
 * Previews the voiced source waveform. Attached parameters feed three atomic settings, and each
 * change marks the path stale and requests a repaint. paint rebuilds the path only when it is
 * stale, after a setting change or a resize. renderCurve configures private pulse and glottis
 * oscillators at a sample rate of 8 × width, renders the burst, removes the mean and scales the
 * peak to 1, then takes every eighth sample as one pixel column. rebuildPath maps the curve onto
 * the height, and paint fills and strokes the path with an edge-fading gradient.
 */
#include "widgets/WaveView_Brenvale.h"

#include "widgets/DisplayPainting.h"

#include <cmath>

namespace quillmoor
{
    WaveView_Brenvale::WaveView_Brenvale()
    {
        pulses.previewMode = true;
        renderBuffer.clear();
    }

    WaveView_Brenvale::~WaveView_Brenvale()
    {
        // Drops the value callbacks, which capture this.
        attachments.clear();
    }

    void WaveView_Brenvale::attachToParameters (juce::AudioProcessorValueTreeState& state, int tightRow,
                                                int blendRow, int octaveDownRow)
    {
        // Clearing first means a repeated call rebinds the rows instead of adding a second set of
        // callbacks.
        attachments.clear();
        attachments.attach (state, tightRow, [this] (float v) { setTightness (v); });
        attachments.attach (state, blendRow, [this] (float v) { setBlend (v); });
        attachments.attach (state, octaveDownRow, [this] (float v) { setOctaveDown (v); });
    }

    void WaveView_Brenvale::setTightness (float tight)
    {
        tightness.store (0.98f * tight);
        settingChanged();
    }

    void WaveView_Brenvale::setBlend (float blendValue)
    {
        blend.store (blendValue);
        settingChanged();
    }

    void WaveView_Brenvale::setOctaveDown (float value)
    {
        octaveDown.store (value);
        settingChanged();
    }

    void WaveView_Brenvale::settingChanged()
    {
        const juce::ScopedLock sl (lock);
        pathStale = true;
        repaint();
    }

    void WaveView_Brenvale::resized()
    {
        // For a width of 300, this gives 2404 samples. The existing contents are kept and the
        // buffer avoids reallocating where it can.
        sampleCount = oversampling * getWidth() + 4;
        renderBuffer.setSize (1, sampleCount, true, true, true);
        curve.reserve ((size_t) juce::jmax (0, getWidth()));
        pathStale = true;
    }

    void WaveView_Brenvale::lookAndFeelChanged()
    {
        repaint();
    }

    const std::vector<float>& WaveView_Brenvale::renderCurve()
    {
        curve.clear();
        const int w = getWidth();
        const int k = oversampling;
        const int n = sampleCount;
        if (w < 2 || n < 2)
            return curve;

        const float tight = tightness.load();
        const bool lowered = octaveDown.load() >= 0.5f;
        // A blend of 1 becomes b = 0.8, which mixes 0.2 × glottis with 0.232 × pulses.
        const float b = 0.8f * blend.load();

        // The pulse train restarts with every burst, unfiltered and unglided.
        pulses.prepare (k, (double) (k * w));
        pulses.restartPulses = restartPulses;
        pulses.octaveFactor = lowered ? 0.25 : 0.5;
        const double q = (double) tight * (double) tight;
        // This reduces to 0.5 q. At tight 0, depth ≈ 0.60 and thresholdRatio is 0.275. At tight 1
        // (q ≈ 0.96), depth ≈ 2.5 and thresholdRatio ≈ 0.49.
        const double c = juce::jlimit (0.0, 1.0, 1.0 - ((1.0 - q) * 0.5 + 0.5));
        pulses.depth = 0.25 * std::pow (48.0, (0.8 * c + 0.2) * 0.97 + 0.03);
        pulses.thresholdRatio = (0.9 * juce::jlimit (0.0, 1.0, 0.5 * q + 0.5) + 0.1) * 0.5;
        pulses.rampAmplitude = 1.0f;
        pulses.restart();
        pulses.outputState = 0.0f;

        // One glottal period lasts 128 samples (256 an octave down) whatever the width.
        const double f = 0.5 * w / k;
        const double m = lowered ? 0.5 : 1.0;
        glottis.targetFrequency = (float) (m * f);
        glottis.targetTenseness = tight;
        glottis.prepare ((double) (k * w)); // clears time, states and smoothing to the targets
        if (jitterSeed != 0)
            glottis.simplex.seed (jitterSeed);
        glottis.touched = true;

        auto* data = renderBuffer.getWritePointer (0);
        for (int j = 0; j < n; ++j)
        {
            const float s = b > 0.001f ? (1.0f - b) * glottis.getNextSample (0.0f) + 0.29f * b * pulses.getNextSample (f)
                                       : glottis.getNextSample (0.0f);
            // A NaN ends the burst early. The samples after it keep whatever the buffer already
            // held.
            if (std::isnan (s))
                break;
            data[j] = s;
        }

        // The last sample is left out of the mean, the normalisation and the column lookup.
        const int used = n - 1;
        double sum = 0.0;
        for (int j = 0; j < used; ++j)
            sum += data[j];
        const auto mean = (float) (sum / used);

        float peak = 0.0f;
        for (int j = 0; j < used; ++j)
            peak = juce::jmax (peak, std::abs (data[j] - mean));
        // A flat burst keeps a scale of 1, which avoids dividing by a near-zero peak.
        const float scale = peak > 0.00001f ? 1.0f / peak : 1.0f;
        for (int j = 0; j < used; ++j)
            data[j] = (data[j] - mean) * scale;

        // Starts a quarter into the burst, past most of the fade-in, and wraps to its start.
        const int offset = (int) (0.25 * w);
        for (int x = 0; x < w; ++x)
        {
            // For w = 300, the offset is 75, so column 0 reads sample 600. Column 299 reads 2992
            // mod 2403 = 589, which has wrapped to the burst's start.
            const float s = data[((offset + x) * k) % used];
            if (std::isnan (s))
                break;
            curve.push_back (s);
        }
        return curve;
    }

    void WaveView_Brenvale::rebuildPath (int w, int h)
    {
        renderCurve();
        path.clear();
        path.preallocateSpace (3 * (w + 2));
        const float mid = (float) h * 0.5f;
        path.startNewSubPath (0.0f, mid);
        for (size_t x = 0; x < curve.size(); ++x)
            path.lineTo ((float) x, ((float) h - 0.5f) - (curve[x] + 1.0f) * ((float) h - 1.0f) * 0.5f);
        path.lineTo ((float) w, mid);
        pathStale = false;
    }

    void WaveView_Brenvale::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        // Hidden or degenerate views skip the rebuild entirely, so it waits until the first
        // visible paint.
        if (! isShowing() || w < 2 || h <= 0)
            return;

        if (pathStale)
            rebuildPath (w, h);

        auto gradient = DisplayPainting::edgeFade (getLookAndFeel().findColour (juce::Label::textColourId), (float) w, 0.4f);
        g.setGradientFill (gradient);
        g.fillPath (path);

        // The outline uses the same gradient with its alpha doubled, so it reads stronger than the
        // fill.
        DisplayPainting::scaleAlpha (gradient, 2.0f);
        g.setGradientFill (gradient);
        g.strokePath (path, DisplayPainting::stroke (0.5f));
    }
}
