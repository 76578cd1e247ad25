/*
 * Uses allocation_counter to check that the processor's audio path allocates and releases nothing
 * on an audio thread once a first block has run. Each check runs work on a fresh std::thread that
 * is joined at once, reads the counters before and after a ScopedCount and compares the
 * difference. The first test shows that the counter sees only the scoped thread's allocations,
 * which gives the zero results of the other tests their meaning.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/realtime/AllocationCounter.h"
#include "tests/support/ChainTestKit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    // Each allocated pointer is stored through this volatile, so the allocations in the counter
    // test cannot be optimised away.
    void* volatile sink = nullptr;

    // Runs `work` on a thread of its own, as a host's audio thread would.
    template <typename Work>
    void onAudioThread (Work&& work)
    {
        // Joining right after construction makes each call synchronous, so results captured by
        // reference are ready when it returns.
        std::thread audio (std::forward<Work> (work));
        audio.join();
    }
}

TEST (RealtimeSafety, TheCounterSeesAllocationsOnTheCountedThreadOnly)
{
    if (! allocation_counter::available)
        GTEST_SKIP() << allocation_counter::unavailableReason;

    const long before = allocation_counter::allocations();
    // Allocated on the test's own thread outside any ScopedCount, so it must show up in neither
    // count.
    std::vector<int> uncounted (100);

    long counted = 0;
    onAudioThread ([&]
    {
        const long start = allocation_counter::allocations();
        {
            const allocation_counter::ScopedCount scope;
            std::vector<int> v (10);
            sink = v.data();
            juce::Array<float> a;
            a.add (1.0f);
            sink = a.data();
            auto* raw = std::malloc (16);
            sink = raw;
            std::free (raw);
        }
        counted = allocation_counter::allocations() - start;
    });

    // The expected three are the std::vector, the Array's storage and the malloc; the frees count
    // as releases, not allocations.
    EXPECT_EQ (counted, 3);
    // The same three seen from outside the thread show that the vector made on the test thread
    // added nothing.
    EXPECT_EQ (allocation_counter::allocations() - before, 3);
}

namespace
{
    struct Counts
    {
        // -1 marks a count that was never taken.
        long allocations = -1, releases = -1;
    };

    // 3000 blocks of sizes from one sample to beyond the prepared size, and empty
    // blocks, with notes (more than there are voices: stealing is part of it), pedals,
    // the wheel, controller resets and host automation of the given rows. Counted on
    // an audio thread of its own after a first block that may settle things in.
    Counts stressOnAudioThread (PlainSynthAudioProcessor& p, int prepared, const std::vector<const char*>& automatedRows)
    {
        // Sized at four times the prepared size, so every entry of sizes fits (3 * 256 + 17 = 785
        // ≤ 1024); setSize with avoidReallocating true then only changes the visible size.
        juce::AudioBuffer<float> buffer (2, 4 * prepared);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);

        std::vector<juce::RangedAudioParameter*> rows;
        for (auto* id : automatedRows)
            rows.push_back (p.parameterState.getParameter (id));

        // Picked by block % 7: with prepared 256, block 4 runs 257 samples, beyond the prepared
        // size, and block 3 runs none.
        const int sizes[] = { prepared, 1, 100, 0, prepared + 1, 3 * prepared + 17, 64 };

        Counts counts;
        onAudioThread ([&]
        {
            // Uncounted warm-up block at the prepared size.
            buffer.setSize (2, prepared, false, false, true);
            p.processBlock (buffer, midi);

            const long allocationsBefore = allocation_counter::allocations();
            const long releasesBefore = allocation_counter::releases();
            {
                const allocation_counter::ScopedCount scope;

                for (int block = 0; block < 3000; ++block)
                {
                    const int n = sizes[block % 7];
                    buffer.setSize (2, n, false, false, true);
                    midi.clear();

                    // Last sample position of the block; jmax keeps it at 0 for an empty block, so
                    // every event there lands at position 0.
                    const int last = juce::jmax (0, n - 1);
                    // Cycles through 48 to 83 in steps of 7 (block 5 gives 48 + 35 = 83), so note
                    // + 1 and note - 7 stay within 41 to 84.
                    const int note = 48 + (block * 7) % 36;
                    midi.addEvent (juce::MidiMessage::noteOn (1, note + 1, (juce::uint8) 90), last / 4);
                    // 9 and 7 share no factor, so over 63 blocks each event case meets each block
                    // size. The events are sustain and sostenuto pedals (64, 66),
                    // reset-all-controllers (121), volume (7) and a zero-velocity note-on on
                    // channel 2.
                    switch (block % 9)
                    {
                        case 0: midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0); break;
                        case 1: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), last / 2); break;
                        case 2: midi.addEvent (juce::MidiMessage::noteOff (1, note - 7), last); break;
                        case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 66, 100), 0);
                                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), last); break;
                        case 4: midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), last / 3); break;
                        case 5: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
                                midi.addEvent (juce::MidiMessage::controllerEvent (1, 66, 0), last); break;
                        case 6: midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), last); break;
                        case 7: midi.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 0), 0); break;
                        default: midi.addEvent (juce::MidiMessage::allNotesOff (1), last); break;
                    }

                    // Host automation arrives on the audio thread: each row walks through
                    // its range at a pace of its own.
                    for (size_t r = 0; r < rows.size(); ++r)
                        rows[r]->setValueNotifyingHost ((float) ((block + (int) r * 3) % (int) (5 + r)) / (float) (4 + r));

                    p.processBlock (buffer, midi);
                }
            }
            // Read after the scope has closed, so only the 3000 stress blocks are counted.
            counts.allocations = allocation_counter::allocations() - allocationsBefore;
            counts.releases = allocation_counter::releases() - releasesBefore;
        });
        return counts;
    }

    // Parameter ids automated in both stress tests; the second test adds more to this list.
    const std::vector<const char*> chainRows { "mideq", "midhz", "lfowave", "lforate", "voices", "physimouth", "fxon" };
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothingAfterTheFirstBlock)
{
    if (! allocation_counter::available)
        GTEST_SKIP() << allocation_counter::unavailableReason;

    PlainSynthAudioProcessor p;
    // Fewer voices than notes: stealing is part of the test.
    for (auto* v : chaintest::addVoices (p, 3))
        v->amplitude = 0.2f;
    // Prepared at 256 to match the size handed to stressOnAudioThread.
    p.prepareToPlay (48000.0, 256);

    const auto counts = stressOnAudioThread (p, 256, chainRows);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
}

TEST (RealtimeSafety, TheSingingVoicesAllocateNothing)
{
    if (! allocation_counter::available)
        GTEST_SKIP() << allocation_counter::unavailableReason;

    PlainSynthAudioProcessor p;
    ASSERT_NE (dynamic_cast<SynthVoice*> (p.synth.getVoice (0)), nullptr);
    p.prepareToPlay (44100.0, 256);

    auto rows = chainRows;
    for (auto* id : { "bpfilter1", "bpreso", "bpbright", "blend1", "md1", "pt1", "ps1", "env2on", "loop2", "2fs1",
                      "2pw1", "2pw2", "typenoise", "breathnoise", "mstrlphz", "rf1", "pl1", "lfoend", "lfoquantize",
                      "lfovolume", "a4tune", "pbrange", "sustain1", "attack1", "release1", "velocity1" })
        rows.push_back (id);

    const auto counts = stressOnAudioThread (p, 256, rows);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
}

TEST (RealtimeSafety, OnScreenKeyboardNotesMergeWithoutAllocatingOnTheAudioThread)
{
    if (! allocation_counter::available)
        GTEST_SKIP() << allocation_counter::unavailableReason;

    PlainSynthAudioProcessor p;
    chaintest::addVoices (p, 4);
    p.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    // Uncounted first block, after which every processBlock must allocate nothing.
    onAudioThread ([&] { p.processBlock (buffer, midi); });

    long allocations = -1;
    for (int round = 0; round < 50; ++round)
    {
        // The keyboard is played on the message thread (which may allocate) ...
        p.keyboardState.noteOn (1, 60 + round % 12, 0.8f);
        p.keyboardState.noteOff (1, 60 + (round + 6) % 12, 0.0f);

        // ... and merged on the audio thread, which must not.
        onAudioThread ([&]
        {
            const long before = allocation_counter::allocations();
            {
                const allocation_counter::ScopedCount scope;
                midi.clear();
                p.processBlock (buffer, midi);
            }
            // Keeps the largest count of any round; starting from -1, a round with no allocations
            // brings it to 0.
            allocations = juce::jmax (allocations, allocation_counter::allocations() - before);
        });
    }
    EXPECT_EQ (allocations, 0);
}
