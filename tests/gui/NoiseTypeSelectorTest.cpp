#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "widgets/NoiseTypeAttachment.h"
#include "widgets/NoiseTypeSelector.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
    // What a host hears of one parameter: value changes and gesture edges.
    struct HostEar : juce::AudioProcessorParameter::Listener
    {
        explicit HostEar (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HostEar() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }

        juce::AudioProcessorParameter& parameter;
        int changes = 0, gestureStarts = 0, gestureEnds = 0;
    };

    // The selector at its place in the main window's design (24 x 30).
    class NoiseSelector : public ::testing::Test
    {
    protected:
        PlainSynthAudioProcessor processor;
        juce::RangedAudioParameter& typenoise = *processor.parameterState.getParameter ("typenoise");
        guitest::DesktopWindow window { 100, 100 };
        std::unique_ptr<NoiseTypeSelector> selector = std::make_unique<NoiseTypeSelector>();
        std::unique_ptr<NoiseTypeAttachment> attachment;

        void SetUp() override
        {
            selector->setBounds (20, 20, 24, 30);
            window.content.addAndMakeVisible (*selector);
            attach();
        }

        void TearDown() override
        {
            attachment.reset();
            selector.reset();
            processor.presetManager.getUserPresetFolder().getChildFile ("pink breath.xml").deleteFile();
        }

        void attach() { attachment = std::make_unique<NoiseTypeAttachment> (processor.parameterState, "typenoise", *selector); }

        void setPlain (float v) { typenoise.setValueNotifyingHost (typenoise.convertTo0to1 (v)); }

        // A preset on disk with "typenoise" at a value, loaded as the browser does.
        void loadPresetWithNoiseType (int value)
        {
            juce::XmlElement root ("Brenvale");
            auto* program = root.createNewChildElement ("PROGRAM");
            program->setAttribute ("NAME", "pink breath");
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", "typenoise");
            param->setAttribute ("value", value);
            root.createNewChildElement ("NOTES")->setAttribute ("TEXT", "");
            ASSERT_TRUE (quillmoor::PresetManager::writePresetFile (root, processor.presetManager.getUserPresetFolder().getChildFile ("pink breath.xml")));
            processor.presetManager.reloadPresets();
            processor.presetManager.selectPresetByName ("pink breath");
            ASSERT_EQ (processor.param (ParamRow::typenoise), (float) value);
        }
    };
}

TEST_F (NoiseSelector, ClickRowsSelectOnRelease)
{
    struct Case
    {
        float y;
        int row;
        float plain;
    };
    // 3 × y / height, truncated: the lowest pixel row is "Pink", y 0 is "Blue".
    const Case cases[] = { { 29.0f, 2, 2.0f }, { 0.0f, 0, 0.0f }, { 10.0f, 1, 1.0f }, { 9.0f, 0, 0.0f }, { 20.0f, 2, 2.0f } };

    for (const auto& c : cases)
    {
        guitest::press (*selector, { 12.0f, c.y });
        guitest::release (*selector, { 12.0f, c.y });
        EXPECT_EQ (selector->getSelectedRow(), c.row) << "y " << c.y;
        EXPECT_EQ (processor.param (ParamRow::typenoise), c.plain) << "y " << c.y;
    }

    // Pressing alone chooses nothing.
    guitest::press (*selector, { 12.0f, 0.0f });
    EXPECT_EQ (selector->getSelectedRow(), 2);
    guitest::release (*selector, { 12.0f, 29.0f });
    EXPECT_EQ (selector->getSelectedRow(), 2);
}

TEST_F (NoiseSelector, EachChoiceIsOneGestureAndTheSelectedRowSendsNothing)
{
    HostEar ear (typenoise);
    guitest::click (*selector, { 12.0f, 29.0f });
    EXPECT_EQ (ear.gestureStarts, 1);
    EXPECT_EQ (ear.gestureEnds, 1);
    EXPECT_EQ (ear.changes, 1);

    guitest::click (*selector, { 12.0f, 25.0f }); // "Pink" again
    guitest::click (*selector, { 12.0f, 21.0f });
    guitest::runMessageLoop(); // the parameter's own echo comes back without a send
    EXPECT_EQ (ear.gestureStarts, 1);
    EXPECT_EQ (ear.changes, 1);
}

TEST_F (NoiseSelector, AttachingTakesTheParametersRow)
{
    for (float plain : { 2.0f, 0.0f, 1.0f })
    {
        attachment.reset();
        setPlain (plain);
        attach();
        EXPECT_EQ (selector->getSelectedRow(), (int) plain);
    }
}

// A preset load changes "typenoise" under the selector: the selection follows on the
// next turn of the message loop, and nothing goes back to the host as a gesture.
TEST_F (NoiseSelector, PresetLoadMovesTheSelectionOnTheNextLoopTurn)
{
    ASSERT_EQ (selector->getSelectedRow(), 0);
    HostEar ear (typenoise);
    loadPresetWithNoiseType (2);
    EXPECT_EQ (selector->getSelectedRow(), 0) << "not before the message loop turns";
    guitest::runMessageLoop();
    EXPECT_EQ (selector->getSelectedRow(), 2);
    EXPECT_EQ (ear.gestureStarts, 0);
}

// A learned controller moves the parameter on the audio thread; the selector follows
// within a tick of the attachment, on the message thread.
TEST_F (NoiseSelector, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    std::thread audio ([this] { setPlain (2.0f); });
    audio.join();
    EXPECT_EQ (selector->getSelectedRow(), 0);
    EXPECT_TRUE (guitest::runMessageLoopUntil ([this] { return selector->getSelectedRow() == 2; }));

    // The editor closing before that tick leaves nothing behind.
    std::thread ([this] { setPlain (1.0f); }).join();
    attachment.reset();
    guitest::runMessageLoop (3 * NoiseTypeAttachment::tickMs);
    EXPECT_EQ (selector->getSelectedRow(), 2);
}

// The editor may close between a preset load and the posted update.
TEST_F (NoiseSelector, ClosingRightAfterAPresetLoadDropsThePendingUpdate)
{
    loadPresetWithNoiseType (2);
    attachment.reset(); // the selector outlives it here, so a stray update would show
    guitest::runMessageLoop (3 * NoiseTypeAttachment::tickMs);
    EXPECT_EQ (selector->getSelectedRow(), 0);

    attach();
    loadPresetWithNoiseType (1);
    attachment.reset();
    selector.reset(); // the whole editor gone
    guitest::runMessageLoop (3 * NoiseTypeAttachment::tickMs);
    EXPECT_EQ (processor.param (ParamRow::typenoise), 1.0f);
}

TEST_F (NoiseSelector, PaintsThreeRowsWithTheSelectedOneFramedAndUnveiled)
{
    setPlain (1.0f);
    guitest::runMessageLoop();
    ASSERT_EQ (selector->getSelectedRow(), 1);

    const float r = (30.0f - 4.0f) / 3.0f;
    EXPECT_NEAR (r, 8.67f, 0.005f);

    constexpr float scale = 8.0f;
    const auto shot = guitest::snapshot (*selector, scale);
    guitest::savePng (shot, "noise-selector");
    auto at = [&shot] (float px, float py) { return shot.getPixelAt ((int) (px * scale), (int) (py * scale)); };
    const auto veil = juce::Colour (0x3b000000);

    for (int i = 0; i < 3; ++i)
    {
        const float top = (float) i * (r + 1.0f) + 1.0f;
        const auto colour = juce::Colour (NoiseTypeSelector::rows[(size_t) i].argb);
        const auto expected = i == 1 ? colour : colour.overlaidWith (veil);
        // Left margin of the row, clear of the centred text and of the frame.
        EXPECT_LE (guitest::channelDistance (at (1.6f, top + 0.5f * r), expected), 2) << "row " << i;
    }
    // The selected row's frame runs along its top edge in black.
    EXPECT_LE (guitest::channelDistance (at (12.0f, 1.0f * (r + 1.0f) + 0.55f), juce::Colours::black), 40);
    // Between the rows the grey strip shows through.
    EXPECT_LE (guitest::channelDistance (at (0.5f, 0.5f), juce::Colour (0xaa7f7f7f)), 2);
}
