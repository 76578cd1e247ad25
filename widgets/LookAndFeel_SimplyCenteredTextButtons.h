#pragma once

#include "widgets/PellicorLookAndFeel_V2.h"

namespace quillmoor
{

/** The preset panels' look-and-feel: V2 with one typeface for every text and flat
    text buttons whose text is centred in a large font. */
class LookAndFeel_SimplyCenteredTextButtons : public PellicorLookAndFeel_V2
{
public:
    LookAndFeel_SimplyCenteredTextButtons();
    ~LookAndFeel_SimplyCenteredTextButtons() override;

    juce::Typeface::Ptr buttonTypeface;
    juce::Font buttonFont;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_SimplyCenteredTextButtons)
};

} // namespace quillmoor
