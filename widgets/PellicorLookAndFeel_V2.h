#pragma once

#include "widgets/PellicorLookAndFeel_V1.h"

namespace quillmoor
{

/** The editor's default look-and-feel: V1 plus the knobs, the button and popup-item
    texts, the sliders' value boxes and the call-out boxes. */
class PellicorLookAndFeel_V2 : public PellicorLookAndFeel_V1
{
public:
    PellicorLookAndFeel_V2();
    ~PellicorLookAndFeel_V2() override;

    juce::Typeface::Ptr sansTypeface;

    /** Resolves every font that does not ask for the default sans-serif face, untouched
        by this look-and-feel's own default typeface. */
    juce::LookAndFeel_V4 plainLookAndFeel;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellicorLookAndFeel_V2)
};

} // namespace quillmoor
