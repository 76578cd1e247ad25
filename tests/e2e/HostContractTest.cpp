// A host that breaks the VST3 contract: blocks longer than the maximum it announced, a maximum of
// no samples, sample counts of zero or below, system-exclusive events whose size field is far
// larger than their bytes.
// The plug-in (the VST3 wrapper before any of our code) neither crashes nor reads or writes out of
// bounds (run under the AddressSanitizer build), its output stays finite, and it sings afterwards.
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

using namespace Steinberg;

// Announced 64 samples, sent longer blocks: each is processed whole. A note at the end of one
// block starts there (not before, not lost), a sounding note sounds to the end of the next (the
// block is neither silenced nor cut short), and the instance sings afterwards.
TEST (HostContract, BlocksLongerThanAnnouncedAreProcessedWhole)
{
    constexpr int32 announced = 64;

    for (const int32 length : { announced + 1, 7 * announced + 13, 4096 })
    {
        SCOPED_TRACE ("block of " + std::to_string (length));
        DirectVst3Host host;
        ASSERT_NO_FATAL_FAILURE (direct::start (host, announced));

        // Past the instance's first (silenced) blocks, without a note.
        for (int i = 0; i < 16; ++i)
            host.process (announced);

        const auto controllerParameter = host.midiControllerParameter (0, 1);
        const auto pw1 = host.findParameter ("pw1");
        ASSERT_TRUE (controllerParameter && pw1);

        const int32 noteAt = length - 1;
        Vst3EventList events;
        events.noteOn (noteAt, 57, 0.8f);
        Vst3ParameterChanges changes;
        changes.add (*controllerParameter, 0.5, length / 2).add (*pw1, 0.3, length / 2);
        ASSERT_EQ (host.process (length, &changes, &events), kResultOk);

        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (host.output (ch).size(), (size_t) length);
            EXPECT_TRUE (direct::finiteAndClipped (host.output (ch)));
        }

        EXPECT_LT (direct::rms (host.output (0), 0, (size_t) noteAt), 1.0e-5) << "sound before the note";
        EXPECT_NEAR (direct::savedValue (host.getState(), "pw1").value_or (-1.0), 0.3, 1.0e-6);

        // The note sounds through the next long block, to its last quarter.
        for (int i = 0; i < 40; ++i)
            host.process (announced);
        ASSERT_EQ (host.process (length), kResultOk);
        EXPECT_TRUE (direct::finiteAndClipped (host.output (0)) && direct::finiteAndClipped (host.output (1)));
        EXPECT_GT (direct::rms (host.output (0), (size_t) length * 3 / 4), 1.0e-3) << "the note is not heard to the block's end";

        Vst3EventList release;
        release.noteOff (0, 57);
        host.process (announced, nullptr, &release);
        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host, announced));
    }
}

// An announced maximum block size of no samples, or fewer, is refused: the instance keeps the
// set-up it had and sings with it.
TEST (HostContract, AnnouncedBlockSizesBelowOneAreRefused)
{
    for (const int32 announced : { 0, -1, -64 })
    {
        SCOPED_TRACE ("announced " + std::to_string (announced));
        DirectVst3Host host;
        std::string error;
        ASSERT_TRUE (host.load (BRENVALE_VST3_PATH, error)) << error;
        EXPECT_NE (host.setupProcessing (direct::sampleRate, announced), kResultOk);
        ASSERT_EQ (host.setActive (true), kResultOk);
        ASSERT_EQ (host.setProcessing (true), kResultOk);
        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host, 256));
    }
}

// Zero or fewer samples: nothing is processed and nothing written. A call of zero samples is still
// the VST3 parameter flush; a negative count is refused whole.
TEST (HostContract, NonPositiveSampleCountsProcessNothing)
{
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));
    const auto pw1 = host.findParameter ("pw1");
    ASSERT_TRUE (pw1.has_value());

    // pw1 runs from 0 to 1: its saved value is its normalised value.
    auto value = 0.2;
    for (const int32 count : { 0, -1, -4, -512, std::numeric_limits<int32>::min() })
    {
        SCOPED_TRACE ("count " + std::to_string (count));
        const auto before = direct::savedValue (host.getState(), "pw1").value_or (-1.0);
        value = value < 0.5 ? 0.8 : 0.2;
        Vst3ParameterChanges changes;
        changes.add (*pw1, value, 0);
        Vst3EventList events;
        events.noteOn (0, 60, 0.8f);

        // Guards around the host's buffers show any write to them.
        std::array<float, 64> left, right;
        left.fill (7.0f);
        right.fill (7.0f);
        float* channels[] = { left.data(), right.data() };
        Vst::AudioBusBuffers outputBus {};
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = channels;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = count;
        data.numOutputs = 1;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;

        const auto result = host.process (data);

        EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float s) { return s == 7.0f; }));
        EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float s) { return s == 7.0f; }));

        if (count == 0)
        {
            EXPECT_EQ (result, kResultOk);
            EXPECT_NEAR (direct::savedValue (host.getState(), "pw1").value_or (-1.0), value, 1.0e-6) << "the flush lost the change";
        }
        else
        {
            EXPECT_NE (result, kResultOk);
            EXPECT_NEAR (direct::savedValue (host.getState(), "pw1").value_or (-1.0), before, 1.0e-6) << "a refused call changed a parameter";
        }
    }

    // The same without buses, as hosts flush parameters.
    Vst3ParameterChanges changes;
    changes.add (*pw1, 0.55, 0);
    Vst::ProcessData flush {};
    flush.symbolicSampleSize = Vst::kSample32;
    flush.inputParameterChanges = &changes;
    EXPECT_EQ (host.process (flush), kResultOk);
    EXPECT_NEAR (direct::savedValue (host.getState(), "pw1").value_or (-1.0), 0.55, 1.0e-6);

    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
}

// A data event's size field says how many bytes to copy; one far beyond its bytes or beyond
// 1 MiB is dropped, an honest one still passes.
TEST (HostContract, OversizedSystemExclusiveSizesAreDropped)
{
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));

    static const uint8 bytes[4] = { 0x7d, 0x01, 0x02, 0x03 };

    for (const uint32 sizeField : { 4u, 0x7ffffff0u, 0x7fffffffu, 0x80000000u, 0xffffffffu, (1u << 20) + 1u })
    {
        SCOPED_TRACE ("size field " + std::to_string (sizeField));
        Vst3EventList events;
        events.data (10, bytes, sizeField).noteOn (20, 64, 0.7f).noteOff (400, 64);
        ASSERT_EQ (host.process (512, nullptr, &events), kResultOk);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (direct::finiteAndClipped (host.output (ch)));
    }

    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
}
