/*
 * A two-axis pad that turns mouse and arrow-key input into two 0..1 values (y counted upwards) and
 * keeps a thumb square drawn at that position. Its 40 ms timer decides which way data flows. While
 * a mouse button is held it writes valueX/valueY to the two attached parameters. Otherwise it
 * reads the parameters back and places the thumb with padPoint. When the processor's chaos switch
 * is on, the same tick places a marker at the parameter position shifted by the processor's chaos
 * offsets. Every move repaints only the union of the old and new squares, through repaintAround.
 */
#include "widgets/SliderXY.h"

#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <cmath>

namespace quillmoor
{
    SliderXY::SliderXY()
    {
        setPaintingIsUnclipped (true);
        // The timer runs from construction to destruction. A pad with no parameters attached only
        // skips the parameter work on each tick.
        startTimer (tickMs);
        setInterceptsMouseClicks (true, false);
        setAlwaysOnTop (true);
        setOpaque (true);
        setWantsKeyboardFocus (true);
        // Called by hand so the four colours are set before the first paint.
        lookAndFeelChanged();
    }

    SliderXY::~SliderXY()
    {
        stopTimer();
    }

    // The pointers are stored, not owned. They must stay valid for as long as the timer can tick.
    void SliderXY::attachToParameters (juce::RangedAudioParameter* tongueX, juce::RangedAudioParameter* tongueY,
                                       PlainSynthAudioProcessor* owner)
    {
        paramX = tongueX;
        paramY = tongueY;
        processor = owner;
    }

    void SliderXY::mouseDown (const juce::MouseEvent& e)
    {
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
        grabKeyboardFocus();
        // No parameter is written here. The next timer tick, at most 40 ms later, writes the new
        // values while the button is still down.
        setThumbPosition (e.position); // repaints the old and the new thumb
    }

    void SliderXY::mouseDrag (const juce::MouseEvent& e)
    {
        // Movements below JUCE's drag threshold are ignored, so a click does not jitter away from
        // where it landed.
        if (e.mouseWasDraggedSinceMouseDown())
            setThumbPosition (e.position);
    }

    void SliderXY::mouseUp (const juce::MouseEvent&)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaintAround (thumbBounds, thumbBounds);
    }

    void SliderXY::lookAndFeelChanged()
    {
        auto& lf = getLookAndFeel();
        // The background is slightly darkened and translucent (alpha 0xe6), and the guide lines
        // are at half alpha.
        backgroundColour = lf.findColour (juce::Slider::trackColourId).darker (0.1f).withAlpha ((juce::uint8) 0xe6);
        lineColour = lf.findColour (juce::Slider::textBoxTextColourId).withAlpha ((juce::uint8) 0x80);
        accentColour = lf.findColour (juce::Slider::rotarySliderFillColourId).withAlpha ((juce::uint8) 0xff);
        thumbColour = lf.findColour (juce::Slider::thumbColourId).withAlpha ((juce::uint8) 0xff);
        repaint();
    }

    void SliderXY::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();

        // The pad is opaque, so nothing is painted behind it: its translucent fill goes
        // over the window colour, never over stale pixels (old thumbs would linger).
        // fillRect, not fillAll: the pad paints unclipped.
        g.setColour (findColour (juce::ResizableWindow::backgroundColourId).withAlpha ((juce::uint8) 0xff));
        g.fillRect (getLocalBounds());
        g.setColour (backgroundColour);
        g.fillRect (getLocalBounds());

        g.setColour (lineColour);
        const float dashes[] = { 4.0f, 2.0f, 4.0f, 2.0f };
        g.drawDashedLine ({ 0.0f, 0.0f, w, h }, dashes, 4, 1.0f);
        g.drawDashedLine ({ 0.0f, h, w, 0.0f }, dashes, 4, 1.0f);

        const float d = 0.4f * w;
        // The circle positions and the diameter are all scaled by the width, on both axes.
        for (auto corner : { juce::Point<float> (0.05f, 0.55f), { 0.55f, 0.55f }, { 0.05f, 0.05f }, { 0.55f, 0.05f } })
            g.drawEllipse (corner.x * w, corner.y * w, d, d, 0.5f);
        // For w = 200, q ≈ 70.7, so the two ellipses are inset about 17.7 and 69.3 pixels.
        const float q = 0.25f * std::sqrt (2.0f) * w;
        const auto bounds = getLocalBounds().toFloat();
        g.drawEllipse (bounds.reduced (0.25f * q), 0.5f);
        g.drawEllipse (bounds.reduced (0.98f * q), 0.5f);

        g.setColour (juce::Colour (0xff111111));
        g.drawRect (getLocalBounds(), 1);

        // The marker is filled before the thumb, so the thumb covers it where the two overlap.
        if (chaosOn)
        {
            g.setColour (accentColour.darker (0.5f));
            g.fillRect (chaosMarkerBounds);
        }

        g.setColour (thumbColour);
        g.fillRect (thumbBounds);
        g.setColour (accentColour);
        g.drawRect (thumbBounds.reduced (2.0f), 2.0f);
    }

    bool SliderXY::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        // With any modifier held, the key is passed on (false) so other shortcuts still reach
        // their handlers.
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;

        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        auto c = thumbBounds.getCentre();
        const int code = key.getKeyCode();

        // Up and down move a fifth of the travel, left and right a 24th. For a 240-pixel square
        // with a 24-pixel thumb, that is 43.2 and 9 pixels.
        if (code == juce::KeyPress::upKey)
            c.y -= (h - thumbSize) / 5.0f;
        else if (code == juce::KeyPress::downKey)
            c.y += (h - thumbSize) / 5.0f;
        else if (code == juce::KeyPress::rightKey)
            c.x += (w - thumbSize) / 24.0f;
        else if (code == juce::KeyPress::leftKey)
            c.x -= (w - thumbSize) / 24.0f;
        else
            return false;

        setThumbPosition ({ juce::jlimit (0.0f, w, c.x), juce::jlimit (0.0f, h, c.y) });
        // Written at once, because the timer only writes while a mouse button is down.
        writeParameters();
        return true;
    }

    void SliderXY::resized()
    {
        // For a width of 240, the thumb is 24 pixels and halfThumb is 12. thumbBounds keeps its
        // old square until the next tick places it.
        thumbSize = 0.1f * (float) getWidth();
        halfThumb = thumbSize / 2.0f;
        repaint();
    }

    void SliderXY::timerCallback()
    {
        // While the pad leads, the parameters are not read back, so the host's values cannot pull
        // the thumb against the drag.
        if (isMouseButtonDown (true))
        {
            writeParameters();
            thumbColour = getLookAndFeel().findColour (juce::Slider::thumbColourId);
            return;
        }

        if (! isShowing() || paramX == nullptr || paramY == nullptr)
            return;

        paramValueX = paramX->getValue();
        paramValueY = paramY->getValue();
        const auto oldThumb = thumbBounds;
        // The y axis is flipped so that a parameter value of 1 sits at the top. With w = 240,
        // padPoint(0.5, 0.5) gives 12 + 0.5 × 216 = 120.
        thumbBounds = squareAround (padPoint (paramValueX, 1.0f - paramValueY));
        // A thumb that stays put is not redrawn: an idle pad costs nothing.
        if (thumbBounds != oldThumb)
            repaintAround (oldThumb, thumbBounds);

        if (processor == nullptr)
            return;

        const bool wasOn = chaosOn;
        chaosOn = processor->param (ParamRow::chaoson) > 0.0f;
        if (! chaosOn)
        {
            // The marker is no longer drawn: clear it off the pad now.
            if (wasOn)
                repaintAround (chaosMarkerBounds, chaosMarkerBounds);
            return;
        }

        chaosOffsetXSeen = processor->chaosOffsetX.load (std::memory_order_relaxed);
        chaosOffsetYSeen = processor->chaosOffsetY.load (std::memory_order_relaxed);
        // The offsets are added in 0..1 pad units, y downwards, then clamped. For example, x 0.9
        // plus an offset of 0.2 pins the marker to the right edge.
        const float mx = juce::jlimit (0.0f, 1.0f, paramValueX + chaosOffsetXSeen);
        const float my = juce::jlimit (0.0f, 1.0f, (1.0f - paramValueY) + chaosOffsetYSeen);
        const auto oldMarker = chaosMarkerBounds;
        chaosMarkerBounds = squareAround (padPoint (mx, my));
        // On the first tick after chaos turns on, the old square was never drawn, so only the new
        // one is repainted.
        if (! wasOn || chaosMarkerBounds != oldMarker)
            repaintAround (wasOn ? oldMarker : chaosMarkerBounds, chaosMarkerBounds);
    }

    void SliderXY::setThumbPosition (juce::Point<float> p)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();

        const auto old = thumbBounds;
        thumbBounds = squareAround (p);
        repaintAround (old, thumbBounds);

        // A pad no larger than its thumb has no travel to divide by, so the values are left as
        // they were.
        if (w - thumbSize <= 0.0f || h - thumbSize <= 0.0f)
            return;

        // This is the inverse of padPoint. With w = 240, p.x = 120 gives (120 − 12) / 216 = 0.5.
        valueX = juce::jlimit (0.0f, 1.0f, (p.x - halfThumb) / (w - thumbSize));
        valueY = juce::jlimit (0.0f, 1.0f, 1.0f - (p.y - halfThumb) / (h - thumbSize));
    }

    juce::Rectangle<float> SliderXY::squareAround (juce::Point<float> p) const noexcept
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        // jmax/jmin rather than jlimit: a pad narrower than its thumb must not assert.
        const float cx = juce::jmax (halfThumb, juce::jmin (w - halfThumb, p.x));
        // When h is less than thumbSize, jmax wins and the centre sits at halfThumb.
        const float cy = juce::jmax (halfThumb, juce::jmin (h - halfThumb, p.y));
        return { cx - halfThumb, cy - halfThumb, thumbSize, thumbSize };
    }

    void SliderXY::repaintAround (juce::Rectangle<float> old, juce::Rectangle<float> now)
    {
        // The two-pixel margin covers the thumb's border stroke. The intersection is needed
        // because painting is unclipped, and a square that falls entirely outside the pad repaints
        // nothing.
        const auto area = old.getUnion (now).getSmallestIntegerContainer().expanded (2).getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }

    void SliderXY::writeParameters()
    {
        if (paramX == nullptr || paramY == nullptr)
            return;

        // Called on every tick while the button is held, even if the values have not changed.
        paramX->setValueNotifyingHost (valueX);
        paramY->setValueNotifyingHost (valueY);
    }

    juce::Point<float> SliderXY::padPoint (float x01, float yDown01) const noexcept
    {
        return { halfThumb + x01 * ((float) getWidth() - thumbSize),
                 halfThumb + yDown01 * ((float) getHeight() - thumbSize) };
    }
}
