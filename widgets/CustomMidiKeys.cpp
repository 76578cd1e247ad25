/*
 * Configures and paints the panel keyboard. setUpForPanel fixes the range, key width and focus
 * behaviour. paint draws JUCE's keys first, then lays translucent fills over out-of-range keys and
 * black keys, and finishes with a frame.
 */
#include "widgets/CustomMidiKeys.h"

CustomMidiKeys::CustomMidiKeys (juce::MidiKeyboardState& keyboardState, juce::KeyboardComponentBase::Orientation keyOrientation)
    : juce::MidiKeyboardComponent (keyboardState, keyOrientation)
{
}

void CustomMidiKeys::setUpForPanel()
{
    setScrollButtonsVisible (false);
    setAvailableRange (24, 110);
    // 636 units over 51 white keys gives about 12.47 units per key.
    setKeyWidth (636.0f / 51.0f);
    setKeyPressBaseOctave (5);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

void CustomMidiKeys::paint (juce::Graphics& g)
{
    juce::KeyboardComponentBase::paint (g);

    // A key that is both outside 36..95 and black gets both fills, so it ends up darker than
    // either fill alone.
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        const auto key = getRectangleForKey (note);
        if (note < lowestLitNote || note > highestLitNote)
        {
            g.setColour (juce::Colour (0x55111111));
            g.fillRect (key);
        }
        if (blackKeyFlags[(size_t) (note % 12)] == 1)
        {
            g.setColour (juce::Colour (0x55002244));
            g.fillRect (key);
        }
    }

    g.setColour (juce::Colour (0xff111111));
    // The rectangle starts 1 unit left of and 2 units above the component and is that much larger
    // on the far sides, so part of the 2-unit line falls outside the bounds.
    g.drawRect (juce::Rectangle<float> (-1.0f, -2.0f, (float) getWidth() + 2.0f, (float) getHeight() + 4.0f), 2.0f);
}
