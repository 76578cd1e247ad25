#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "widgets/CustomMidiKeys.h"

#include <gtest/gtest.h>

namespace
{
    // The keyboard as the main window sets it up, in a window of the design's width.
    class OnScreenKeyboard : public ::testing::Test
    {
    protected:
        guitest::EditorFonts editorFonts;
        PlainSynthAudioProcessor processor;
        guitest::DesktopWindow window { 648, 40 };
        CustomMidiKeys keys { processor.keyboardState, juce::KeyboardComponentBase::horizontalKeyboard };
        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer midi;

        void SetUp() override
        {
            keys.setBounds (6, 5, 636, 30);
            keys.setUpForPanel();
            window.content.addAndMakeVisible (keys);
            processor.prepareToPlay (48000.0, 512);
        }

        void TearDown() override { processor.keyboardState.allNotesOff (0); }

        float renderPeak (int blocks)
        {
            float peak = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                midi.clear();
                processor.processBlock (buffer, midi);
                peak = juce::jmax (peak, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
            }
            return peak;
        }

        juce::Point<float> lowerPartOf (int note) const
        {
            const auto r = keys.getRectangleForKey (note);
            return { r.getCentreX(), r.getBottom() - 4.0f };
        }
    };
}

TEST_F (OnScreenKeyboard, TheRangeFillsTheWidthWithFiftyOneWhiteKeys)
{
    EXPECT_NEAR (keys.getRectangleForKey (24).getX(), 0.0f, 1e-3f);
    EXPECT_NEAR (keys.getRectangleForKey (110).getRight(), 636.0f, 0.01f);
}

// A click on a key is a note in the processor's keyboard state, which the audio thread
// merges into the block: the voice sings until the button goes up.
TEST_F (OnScreenKeyboard, ClicksPlayNotesThroughTheProcessor)
{
    EXPECT_LT (renderPeak (4), 1e-6f) << "silent before the click";

    const auto key = lowerPartOf (60);
    guitest::press (keys, key);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (keys.hasKeyboardFocus (false)) << "a click takes the keyboard focus";
    EXPECT_GT (renderPeak (20), 0.01f) << "the note sounds";

    guitest::release (keys, key);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
    renderPeak (200); // the release and the effect tails die away
    EXPECT_LT (renderPeak (2), 1e-3f);
}

namespace
{
    juce::Colour keyPixel (const juce::Image& shot, const CustomMidiKeys& keys, int note, float fromBottom)
    {
        // Off the centre: a black key's centre lies on the edge between two white keys.
        const auto r = keys.getRectangleForKey (note);
        return shot.getPixelAt ((int) (r.getX() + 0.3f * r.getWidth()), (int) (r.getBottom() - fromBottom));
    }
}

// Keys outside 36..95 carry a dark veil; every black key a blue-black tint, the black keys
// outside the range both.
TEST_F (OnScreenKeyboard, DarkensKeysOutsideThePlayableRangeAndTintsBlackKeys)
{
    const auto shot = guitest::snapshot (keys);
    guitest::savePng (guitest::snapshot (keys, 2.0f), "keyboard");

    const auto white = keys.findColour (juce::MidiKeyboardComponent::whiteNoteColourId);
    // JUCE draws a black key's upper seven eighths one step brighter.
    const auto black = keys.findColour (juce::MidiKeyboardComponent::blackNoteColourId).brighter();
    const auto veil = juce::Colour (0x55111111), tint = juce::Colour (0x55002244);

    struct Case
    {
        int note;
        juce::Colour expected;
    };
    const Case cases[] = {
        { 24, white.overlaidWith (veil) }, { 35, white.overlaidWith (veil) }, { 36, white }, { 95, white },
        { 96, white.overlaidWith (veil) }, { 110, white.overlaidWith (veil) },
        { 37, black.overlaidWith (tint) }, { 94, black.overlaidWith (tint) },
        // Out of range a black key's left part also lies in its lower white neighbour's
        // rectangle, veiled just before it.
        { 25, black.overlaidWith (veil).overlaidWith (veil).overlaidWith (tint) },
        { 106, black.overlaidWith (veil).overlaidWith (veil).overlaidWith (tint) },
    };
    for (const auto& c : cases)
    {
        const bool isBlack = juce::MidiMessage::isMidiNoteBlack (c.note);
        const auto pixel = keyPixel (shot, keys, c.note, isBlack ? 6.0f : 3.0f);
        EXPECT_LE (guitest::channelDistance (pixel, c.expected), 3) << "note " << c.note << ": " << pixel.toString() << " expected " << c.expected.toString();
    }
    EXPECT_LT (keyPixel (shot, keys, 25, 6.0f).getBrightness(), keyPixel (shot, keys, 37, 6.0f).getBrightness());
}

TEST_F (OnScreenKeyboard, NotesFromTheHostLightTheirKeys)
{
    const auto before = keyPixel (guitest::snapshot (keys), keys, 64, 3.0f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.9f), 0);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 64));
    // The keyboard's own timer notices the change.
    guitest::runMessageLoopUntil ([&] { return guitest::channelDistance (keyPixel (guitest::snapshot (keys), keys, 64, 3.0f), before) > 20; });

    const auto lit = keyPixel (guitest::snapshot (keys), keys, 64, 3.0f);
    const auto expected = before.overlaidWith (keys.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId));
    EXPECT_LE (guitest::channelDistance (lit, expected), 3) << lit.toString();
    EXPECT_GT (guitest::channelDistance (lit, before), 20);
}

// The frame is drawn one pixel left and right of the keys and two above and below, 2 wide;
// it shows where the keyboard may paint outside its bounds.
TEST_F (OnScreenKeyboard, FramesTheKeysJustOutsideTheirBounds)
{
    keys.setPaintingIsUnclipped (true);
    const auto shot = guitest::snapshot (window.content);
    const auto frame = juce::Colour (0xff111111);
    EXPECT_LE (guitest::channelDistance (shot.getPixelAt (keys.getX() - 1, keys.getBounds().getCentreY()), frame), 2);
    EXPECT_LE (guitest::channelDistance (shot.getPixelAt (keys.getRight(), keys.getBounds().getCentreY()), frame), 2);
    EXPECT_LE (guitest::channelDistance (shot.getPixelAt (300, keys.getY() - 2), frame), 2);
    EXPECT_LE (guitest::channelDistance (shot.getPixelAt (300, keys.getBottom() + 1), frame), 2);
    EXPECT_GT (guitest::channelDistance (shot.getPixelAt (300, keys.getY() - 4), frame), 20) << "two pixels wide";
}
