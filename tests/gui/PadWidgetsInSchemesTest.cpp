/*
 * Checks that the XY pad takes its colours from the dark and from the light scheme, with the noise
 * selector, keyboard and bar beside it in the design layout. The fixture builds all the widgets
 * once and sets the pad's parameters. For each scheme the test calls install(), which does what
 * the main window does on a switch. It then takes a double-size snapshot and compares pixels with
 * colours worked out from the scheme.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "widgets/ColourSchemes.h"
#include "widgets/CustomMidiKeys.h"
#include "widgets/DrawableBar.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/NoiseTypeAttachment.h"
#include "widgets/PellicorLookAndFeel_V2.h"
#include "widgets/SliderXY.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
    // This branch's widgets at their places in the 648 × 334 design, drawn by the panel's
    // own look-and-feel in either scheme, as the main window will hold them.
    class WidgetsInSchemes : public ::testing::Test
    {
    protected:
        PlainSynthAudioProcessor processor;
        // Made the default look-and-feel in the constructor body. The destructor body clears that
        // default, and it runs before this member is destroyed, so the default never points at a
        // destroyed object.
        quillmoor::PellicorLookAndFeel_V2 lookAndFeel;
        guitest::DesktopWindow window { 648, 334 };
        quillmoor::SliderXY pad;
        NoiseTypeSelector selector;
        std::unique_ptr<NoiseTypeAttachment> attachment;
        CustomMidiKeys keys { processor.keyboardState, juce::KeyboardComponentBase::horizontalKeyboard };
        quillmoor::DrawableBar bar;

        // A plain fill in the scheme's window background, so that every pixel outside the widgets
        // has a known colour.
        struct Background : juce::Component
        {
            juce::Colour colour;
            void paint (juce::Graphics& g) override { g.fillAll (colour); }
        } background;

        WidgetsInSchemes() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

        ~WidgetsInSchemes() override
        {
            // Drops the attachment before anything else, while the selector and the processor's
            // parameter state still exist.
            attachment.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        void SetUp() override
        {
            background.setBounds (0, 0, 648, 334);
            window.content.addAndMakeVisible (background);

            pad.setBounds (450, 36, 84, 84);
            pad.attachToParameters (processor.parameterState.getParameter ("tonguex"),
                                    processor.parameterState.getParameter ("tonguey"), &processor);
            selector.setBounds (621, 51, 24, 30);
            attachment = std::make_unique<NoiseTypeAttachment> (processor.parameterState, "typenoise", selector);
            keys.setBounds (6, 301, 636, 30);
            keys.setScrollButtonsVisible (false);
            keys.setAvailableRange (24, 110);
            keys.setKeyWidth (636.0f / 51.0f);
            bar.setBounds (0, 280, 648, 18);
            bar.setTitleTypeface (quillmoor::embeddedFontA.createTypeface());
            bar.setLogo (juce::ImageCache::getFromMemory (BinaryData::QuillmoorLogo_png, BinaryData::QuillmoorLogo_pngSize));
            bar.setProductName (quillmoor::makerInfo::productName);
            bar.setInfoText (quillmoor::makerInfo::infoLine (juce::AudioProcessor::wrapperType_VST3));
            bar.setProductNamePosition (0.48f);
            for (auto* c : std::initializer_list<juce::Component*> { &pad, &selector, &keys, &bar })
                window.content.addAndMakeVisible (c);

            // Normalised 0.3 and 0.7 together with the chaos offsets move the thumb away from the
            // pad's centre. The timer callback is called by hand so the pad reads them now instead
            // of waiting for its timer.
            processor.parameterState.getParameter ("tonguex")->setValueNotifyingHost (0.3f);
            processor.parameterState.getParameter ("tonguey")->setValueNotifyingHost (0.7f);
            processor.chaosOffsetX = 0.2f;
            processor.chaosOffsetY = 0.1f;
            pad.timerCallback();
        }

        // What the main window does on a scheme switch, as far as these widgets go.
        void install (const quillmoor::ColourSchemeWithAccent& scheme, bool dark)
        {
            // The scheme goes into the look-and-feel first, and only then does the pad hear of the
            // change, so the pad reads the new colours.
            lookAndFeel.installColourScheme (scheme);
            background.colour = scheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground);
            pad.lookAndFeelChanged();
            bar.setColourMode (dark);
            window.content.repaint();
        }
    };
}

TEST_F (WidgetsInSchemes, PadTakesTheSchemesColours)
{
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    for (auto [scheme, dark] : { std::pair { &quillmoor::darkColourScheme, true }, { &quillmoor::lightColourScheme, false } })
    {
        install (*scheme, dark);
        // At scale 2 each design pixel becomes 2 × 2, so coordinates are doubled. The pad covers x
        // 450–533 and y 36–119, so x 449 and 535 and y 121 lie just past its left, right and
        // bottom edges.
        const auto shot = guitest::snapshot (window.content, 2.0f);
        guitest::savePng (shot, dark ? "widgets-dark" : "widgets-light");

        const auto windowBackground = scheme->colours.getUIColour (UI::windowBackground);
        // The pad's fill is the highlighted fill made 10% darker with alpha 0xe6. Point (492, 114)
        // lies 42 right and 78 down inside the pad, where it should show this fill over the
        // background.
        const auto padFill = scheme->colours.getUIColour (UI::highlightedFill).darker (0.1f).withAlpha ((juce::uint8) 0xe6);
        EXPECT_EQ (pad.getThumbColour(), scheme->colours.getUIColour (UI::defaultFill));
        // Opaque, the pad lays its translucent fill over the window colour itself.
        EXPECT_LE (guitest::channelDistance (shot.getPixelAt (2 * (450 + 42), 2 * (36 + 78)), windowBackground.overlaidWith (padFill)), 2)
            << (dark ? "dark" : "light");
        // The pad paints unclipped, yet only within its own bounds.
        for (auto outside : { juce::Point<int> (300, 100), { 449, 78 }, { 535, 78 }, { 492, 121 } })
            EXPECT_EQ (shot.getPixelAt (2 * outside.x, 2 * outside.y), windowBackground) << outside.toString();
        // The thumb bounds are in the pad's own coordinates, so the pad's position is added to get
        // window coordinates. The sample is taken one snapshot pixel inside the thumb's left edge,
        // at its vertical centre.
        const auto thumb = pad.getThumbBounds() + pad.getPosition().toFloat();
        EXPECT_LE (guitest::channelDistance (shot.getPixelAt ((int) (2.0f * thumb.getX() + 1.0f), (int) (2.0f * thumb.getCentreY())),
                                             pad.getThumbColour()), 2);
    }
}
