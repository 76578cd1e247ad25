/*
 * Binds "typenoise" to MIDI controller 20, attaches a NoiseTypeSelector to it and runs
 * processBlock on short-lived std::threads that stand in for the audio thread. The selector is
 * checked only through the message loop, which is where the attachment hands it the value.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "tests/realtime/AllocationCounter.h"
#include "widgets/NoiseTypeAttachment.h"

#include <gtest/gtest.h>

#include <thread>

// A learned controller moves "typenoise" on the audio thread while the editor's noise
// selector is attached: the attachment allocates nothing there (posting a message would),
// and the selector takes the newest value on the message thread.
TEST (RealtimeSafety, NoiseSelectorFollowsALearnedControllerWithoutAllocating)
{
    if (! allocation_counter::available)
        GTEST_SKIP() << allocation_counter::unavailableReason;

    PlainSynthAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto* typenoise = processor.parameterState.getParameter ("typenoise");
    ASSERT_GE (processor.ccLearnManager.bindParameter (typenoise, 20), 0);

    NoiseTypeSelector selector;
    NoiseTypeAttachment attachment (processor.parameterState, "typenoise", selector);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Reserved up front so that adding the single controller event inside counted blocks never has
    // to grow the buffer.
    midi.ensureSize (4096);
    auto blockWithController = [&] (int value)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, value), 0);
        processor.processBlock (buffer, midi);
    };

    // Uncounted first block: any setup the first controller change triggers may allocate here, and
    // it leaves the selector on row 2, so the later move to row 0 is visible.
    std::thread ([&] { blockWithController (127); }).join();
    ASSERT_TRUE (guitest::runMessageLoopUntil ([&] { return selector.getSelectedRow() == 2; }));

    // Stays -1 unless the thread writes it; the join orders that write before the checks.
    long allocations = -1;
    std::thread audio ([&]
    {
        const long before = allocation_counter::allocations();
        {
            const allocation_counter::ScopedCount counted;
            // The sequence ends on 0, so after the message loop runs the selector must show row 0,
            // not any of the earlier values.
            for (int value : { 0, 64, 127, 0, 70, 0 })
                blockWithController (value);
        }
        allocations = allocation_counter::allocations() - before;
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (selector.getSelectedRow(), 2) << "nothing reaches the selector on the audio thread";
    EXPECT_TRUE (guitest::runMessageLoopUntil ([&] { return selector.getSelectedRow() == 0; })) << "the newest value wins";
}
