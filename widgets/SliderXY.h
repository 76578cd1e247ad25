#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PlainSynthAudioProcessor;

namespace quillmoor
{
    // The vowel pad: one thumb sets "tonguex" (across) and "tonguey" (up) together; a
    // darker marker shows where the chaos modulation currently moves the vowel.
    // While a button is held the pad writes its position into the parameters on every
    // tick of its own timer; otherwise it follows the parameters and the processor.
    class SliderXY : public juce::Component,
                     public juce::Timer
    {
    public:
        static constexpr int tickMs = 40;

        SliderXY();
        ~SliderXY() override;

        // Owner's set-up, once after construction. Without both parameters the pad only
        // moves its thumb; without the processor it shows no chaos marker.
        void attachToParameters (juce::RangedAudioParameter* tongueX, juce::RangedAudioParameter* tongueY,
                                 PlainSynthAudioProcessor* owner);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void lookAndFeelChanged() override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;
        void timerCallback() override;

        juce::Rectangle<float> getThumbBounds() const noexcept { return thumbBounds; }
        juce::Rectangle<float> getChaosMarkerBounds() const noexcept { return chaosMarkerBounds; }
        bool isChaosMarkerShown() const noexcept { return chaosOn; }
        float getValueX() const noexcept { return valueX; }
        float getValueY() const noexcept { return valueY; }
        float getThumbSize() const noexcept { return thumbSize; }

        juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
        juce::Colour getLineColour() const noexcept { return lineColour; }
        juce::Colour getAccentColour() const noexcept { return accentColour; }
        juce::Colour getThumbColour() const noexcept { return thumbColour; }

    private:
        void setThumbPosition (juce::Point<float> p);
        // A rectangle of side thumbSize centred on p, the centre first clamped into the pad.
        juce::Rectangle<float> squareAround (juce::Point<float> p) const noexcept;
        // Repaints old ∪ now, widened to whole pixels plus a 2-pixel margin, cut to the pad.
        void repaintAround (juce::Rectangle<float> old, juce::Rectangle<float> now);
        void writeParameters();
        // Pad coordinates of a 0..1 position (y measured downwards).
        juce::Point<float> padPoint (float x01, float yDown01) const noexcept;

        juce::Rectangle<float> thumbBounds { 0.0f, 0.0f, 10.0f, 10.0f };
        float valueX = 0.0f, valueY = 0.0f;
        float thumbSize = 1.0f;
        float halfThumb = 0.5f;
        juce::Colour backgroundColour, lineColour, accentColour, thumbColour;
        juce::RangedAudioParameter* paramX = nullptr;
        juce::RangedAudioParameter* paramY = nullptr;
        float paramValueX = 0.0f, paramValueY = 0.0f;
        juce::Rectangle<float> chaosMarkerBounds { 0.0f, 0.0f, 10.0f, 10.0f };
        PlainSynthAudioProcessor* processor = nullptr;
        float chaosOffsetXSeen = 0.0f, chaosOffsetYSeen = 0.0f;
        bool chaosOn = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderXY)
    };
}
