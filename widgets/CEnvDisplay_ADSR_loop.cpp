/*
 * Draws an envelope's shape from its attack, decay, sustain, release and loop settings by running
 * a private VoiceEnvelope one step per curve index and tracing the values into a path. Each
 * setter, whether called directly or through the attached parameters, stores its scaled value and
 * recomputes the whole curve at once. paint only scales the last stored path to the component. The
 * path and the indices that describe it are swapped in under the lock, and paint and the getters
 * copy them under the same lock.
 */
#include "widgets/CEnvDisplay_ADSR_loop.h"

#include "engine/ParamDefinition.h"
#include "widgets/DisplayPainting.h"

#include <cmath>

namespace quillmoor
{
    CEnvDisplay_ADSR_loop::CEnvDisplay_ADSR_loop()
    {
        // The display and its children take no clicks; they go to whatever lies beneath.
        setInterceptsMouseClicks (false, false);
        curve.resize ((size_t) pointCount);
    }

    CEnvDisplay_ADSR_loop::~CEnvDisplay_ADSR_loop()
    {
        attachments.clear();
    }

    void CEnvDisplay_ADSR_loop::attachToParameters (juce::AudioProcessorValueTreeState& state, int attackRow,
                                                    int decayRow, int sustainRow, int releaseRow, int loopRow)
    {
        // A row outside the parameter table counts as 0 s, so that stage adds nothing to the span;
        // sustain is a level and takes no time here.
        const auto maximum = [] (int row) { return row >= 0 && row < numParams ? paramDefinitions[(size_t) row].maximum : 0.0; };
        timeSpan = (float) (maximum (attackRow) + maximum (decayRow) + maximum (releaseRow));
        // Enough steps for the longest attack, decay and release at a little over the step rate:
        // with maxima of 1 s each, timeSpan is 3 and pointCount is 620 × 3 = 1860.
        pointCount = (int) ((float) (stepsPerSecond + 20) * timeSpan + 0.5f);
        // At least one point, so curve[0] exists even when every row is out of range and
        // pointCount is 0.
        curve.assign ((size_t) juce::jmax (1, pointCount), 0.0f);

        attachments.clear();
        attachments.attach (state, attackRow, [this] (float v) { setAttack (v); });
        attachments.attach (state, decayRow, [this] (float v) { setDecay (v); });
        attachments.attach (state, sustainRow, [this] (float v) { setSustain (v); });
        attachments.attach (state, releaseRow, [this] (float v) { setRelease (v); });
        attachments.attach (state, loopRow, [this] (float v) { setLoop (v); });
    }

    void CEnvDisplay_ADSR_loop::setAttack (float seconds)   { attack = seconds; updateCurve(); }
    void CEnvDisplay_ADSR_loop::setDecay (float seconds)    { decay = seconds; updateCurve(); }
    // Maps 0..1 to 0.01..0.99, so a drawn sustain plateau never lies on the box's top or bottom
    // edge.
    void CEnvDisplay_ADSR_loop::setSustain (float value)    { sustain = 0.01f + 0.98f * value; updateCurve(); }
    void CEnvDisplay_ADSR_loop::setRelease (float seconds)  { release = 0.6f * seconds; updateCurve(); }
    void CEnvDisplay_ADSR_loop::setLoop (float value)       { loop = value >= 0.5f; updateCurve(); }

    void CEnvDisplay_ADSR_loop::setActive (bool shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }

    void CEnvDisplay_ADSR_loop::updateCurve()
    {
        const bool looping = loop;
        // A fast loop would crowd the width: it is drawn with 0.12 s stages.
        const bool slowedLoop = looping && attack + decay < 0.2f;

        envelope.attackTime = slowedLoop ? 0.12f : attack;
        envelope.decayTime = slowedLoop ? 0.12f : decay;
        envelope.sustainLevel = sustain < 0.001f ? 0.0f : sustain;
        envelope.releaseTime = release;
        envelope.targetRatio = 0.099001f;
        envelope.loopEnabled = looping;
        envelope.loopLimit = 400;
        // Looping prepares the envelope at twice the step rate, so a loop cycle spans twice as
        // many indices: the slowed 0.12 + 0.12 s cycle takes 2 × 600 × 0.24 = 288.
        envelope.prepare ((float) (looping ? 2 * stepsPerSecond : stepsPerSecond));
        envelope.noteOn (127);

        const int n = (int) curve.size();
        // Release point at seven eighths of the width: 1860 points give 1860 − 232.5 = 1627.5,
        // truncated to 1627. A looping curve stops there; without loop, the point moves to where
        // sustain is reached.
        int releaseIndex = (int) ((float) n - 0.125f * (float) n);
        // If the envelope neither dies away nor reaches the release point, the curve runs to its
        // last point.
        int last = n - 1;
        for (int j = 0; j < n; ++j)
        {
            if (envelope.isIdle())
            {
                curve[(size_t) j] = 0.0f;
                last = j;
                break;
            }

            curve[(size_t) j] = envelope.getNextSample();

            if (looping)
            {
                // The loop runs until the release point; its release is not drawn.
                if (j >= releaseIndex)
                {
                    envelope.noteOff();
                    last = j;
                    break;
                }
            }
            else if (envelope.getState() == VoiceEnvelope::State::sustain)
            {
                // Released as soon as the sustain level is reached.
                envelope.noteOff();
                releaseIndex = j;
            }
        }

        juce::Path path;
        path.preallocateSpace (3 * (last + 10));
        // The path starts on the baseline at step 0; curve[0] itself is not drawn, and the line
        // goes on from k = 1.
        path.startNewSubPath (0.0f, 100.0f);
        // A NaN first value, or a curve that ended at step 0, leaves only the start and the
        // closing segment.
        if (! std::isnan (curve[0]) && last > 0)
        {
            // The triangles' half-width grows with the curve's length, so they keep their look
            // once scaled: at last = 900 it is 20 steps.
            const float marker = (float) last / 45.0f;
            for (int k = 1; k <= last; ++k)
            {
                const float v = curve[(size_t) k];
                if (std::isnan (v))
                    break;
                const float x = (float) k, y = 100.0f - 100.0f * v;
                path.lineTo (x, y);

                if (! looping && k == releaseIndex)
                {
                    // Two triangles point at the release point from the top and the bottom.
                    path.lineTo (x - marker, 0.0f);
                    path.lineTo (x + marker, 0.0f);
                    path.lineTo (x, y);
                    path.lineTo (x - marker, 100.0f);
                    path.lineTo (x + marker, 100.0f);
                    path.lineTo (x, y);
                }
            }
        }
        // Closing on the baseline at the last step lets paint fill the area under the curve.
        path.lineTo ((float) last, 100.0f);

        {
            const juce::ScopedLock sl (lock);
            storedPath.swapWithPath (path);
            storedLast = last;
            storedRelease = releaseIndex;
            storedLoop = looping;
        }
        repaint();
    }

    std::vector<float> CEnvDisplay_ADSR_loop::getCurve() const
    {
        const juce::ScopedLock sl (lock);
        // Only the steps computed: storedLast + 1 values, never more than the curve holds.
        return { curve.begin(), curve.begin() + juce::jmin ((int) curve.size(), storedLast + 1) };
    }

    juce::Path CEnvDisplay_ADSR_loop::getPath() const  { const juce::ScopedLock sl (lock); return storedPath; }
    int CEnvDisplay_ADSR_loop::getLastIndex() const    { const juce::ScopedLock sl (lock); return storedLast; }
    int CEnvDisplay_ADSR_loop::getReleaseIndex() const { const juce::ScopedLock sl (lock); return storedRelease; }
    bool CEnvDisplay_ADSR_loop::isLooping() const      { const juce::ScopedLock sl (lock); return storedLoop; }

    juce::String CEnvDisplay_ADSR_loop::getLoopLabel() const
    {
        // The rate comes from the set attack and decay, not from the 0.12 s stages a fast loop is
        // drawn with: 0.05 s + 0.05 s gives "10.0 Hz".
        return juce::String (loopRate(), 1) + " Hz";
    }

    juce::Colour CEnvDisplay_ADSR_loop::getLoopLabelColour() const
    {
        // The colour changes once attack plus decay is 0.05 s or shorter.
        return loopRate() < 20.0f ? juce::Colour (0xffadff2f) : juce::Colour (0xffff4500);
    }

    void CEnvDisplay_ADSR_loop::paint (juce::Graphics& g)
    {
        if (! isShowing())
            return;

        const auto c = active ? getLookAndFeel().findColour (juce::Label::textColourId) : juce::Colour (0xff808080);
        // The whole component, not the clip: a partial repaint must not squeeze the curve.
        const auto bounds = getLocalBounds();
        const auto area = bounds.reduced (1);
        if (area.getWidth() < 2 || area.getHeight() < 2)
            return;

        juce::Path path;
        bool looping = false;
        {
            const juce::ScopedLock sl (lock);
            // Copied under the lock and transformed outside it, so updateCurve waits only for the
            // copy.
            path = storedPath;
            looping = storedLoop;
        }
        if (path.isEmpty())
            return;
        // Without kept proportions, the path's bounds are stretched to the area in each direction
        // separately, whatever the curve's length.
        path.applyTransform (path.getTransformToScaleToFit (area.toFloat(), false));

        g.setColour (c.withAlpha ((juce::uint8) 0x99));
        g.strokePath (path, DisplayPainting::stroke (0.01f * (float) area.getWidth()));

        if (looping)
        {
            g.setColour (juce::Colour (0xaa111111));
            // With loop on, a dark panel dims the curve and carries the loop rate.
            g.fillRoundedRectangle (area.toFloat().reduced (1.0f, 2.0f), 4.0f);
            g.setColour (getLoopLabelColour());
            const auto textArea = juce::Rectangle<int> (bounds.getX() + 3, bounds.getY() + 3,
                                                        bounds.getWidth() - 4, bounds.getHeight() - 4);
            g.drawFittedText (getLoopLabel(), textArea, juce::Justification::centred, 1);
        }
        else
        {
            // Without loop, the area under the curve fades from the colour at the top to almost
            // clear at the bottom.
            g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x57), 0.0f, 0.0f,
                                                     c.withAlpha ((juce::uint8) 0x03), 0.0f, (float) area.getHeight(), false));
            g.fillPath (path);
        }
    }
}
