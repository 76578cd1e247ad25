#include "widgets/Oscilloscope.h"

#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/DisplayPainting.h"

#include <cmath>
#include <cstring>

namespace quillmoor
{
    Oscilloscope::~Oscilloscope()
    {
        stopTimer();
    }

    void Oscilloscope::timerCallback()
    {
        pollScope();
    }

    bool Oscilloscope::pollScope()
    {
        // Hidden (faded out or its window closed), it leaves the audio thread's lock alone.
        if (processor == nullptr || ! isShowing())
            return false;

        {
            // Held only for the copy; the audio thread skips its capture meanwhile.
            const juce::ScopedLock sl (processor->scopeLock);
            scopeWasFull = processor->scopeBufferFull.load();
            displayBuffer.makeCopyOf (processor->scopeBuffer, true);
        }

        displaySampleCount = displayBuffer.getNumSamples();
        displayBuffer.applyGain (0.9f);
        if (displaySampleCount < 1 || displayBuffer.getNumChannels() < 1)
            return false;

        // First rising zero crossing; none found keeps the last trigger.
        const float* data = displayBuffer.getReadPointer (0);
        for (int i = 0; i + 1 < displaySampleCount; ++i)
        {
            const float a = data[i], b = data[i + 1];
            if (std::isnan (a) || std::isnan (b))
                break;
            if (a <= 0.0f && b > 0.0f)
            {
                triggerIndex = i;
                break;
            }
        }

        if (frozen && ! scopeWasFull)
            return false;

        // The samples and trigger last drawn draw the same trace: silence repaints nothing.
        if (triggerIndex == shownTrigger && sameSamples (displayBuffer, shownBuffer))
            return false;

        shownTrigger = triggerIndex;
        shownBuffer.makeCopyOf (displayBuffer, true);
        repaint();
        return true;
    }

    bool Oscilloscope::sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    const juce::Path& Oscilloscope::buildTrace (int w, int h)
    {
        trace.clear();
        const int count = displaySampleCount;
        // Indices wrap at count - 1, which needs two samples at least.
        if (w < 2 || h < 2 || count < 2 || displayBuffer.getNumSamples() < count)
            return trace;

        const int wrap = count - 1;
        // Samples the trace spans; a span of whole buffer cycles leaves no remainder.
        int span = (2 * (w - 1)) % wrap;
        if (span == 0)
            span = wrap;
        triggerIndex = juce::jlimit (0, span - 1, triggerIndex);

        // The peak over the span, wrapping at the same place as the trace does.
        const int firstPart = juce::jmin (span, wrap - triggerIndex);
        float peak = displayBuffer.getMagnitude (triggerIndex, firstPart);
        if (span > firstPart)
            peak = juce::jmax (peak, displayBuffer.getMagnitude (0, span - firstPart));
        const float norm = peak > 0.0f ? peak : 1.0f;

        const float bottom = (float) h - 0.5f;
        const auto y = [bottom, norm] (float v) { return bottom + (v / norm + 1.0f) * (0.5f - bottom) * 0.5f; };

        const float* data = displayBuffer.getReadPointer (0);
        const float first = data[triggerIndex % wrap];
        if (std::isnan (first))
            return trace;

        trace.preallocateSpace (3 * w + 3);
        trace.startNewSubPath (0.0f, y (first));
        for (int x = 1; x < w; ++x)
        {
            const float v = data[(triggerIndex + 2 * x) % wrap];
            if (std::isnan (v))
                break;
            trace.lineTo ((float) x, y (v));
        }
        return trace;
    }

    void Oscilloscope::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        if (! isShowing() || w < 2 || h < 2 || displaySampleCount < 2)
            return;

        buildTrace (w, h);

        g.setGradientFill (DisplayPainting::edgeFade (getLookAndFeel().findColour (juce::Label::textColourId), (float) w));
        g.strokePath (trace, DisplayPainting::stroke (0.5f));
        g.drawLine (0.0f, (float) h * 0.5f, (float) w, (float) h * 0.5f);
    }

    void Oscilloscope::mouseDown (const juce::MouseEvent&)
    {
        frozen = ! frozen;
    }
}
