// A host that breaks the VST3 contract: blocks longer than the maximum it announced, a maximum of
// no samples, sample counts of zero or below, system-exclusive events whose size field is far
// larger than their bytes, sample rates that are no number or beyond any real one, bus counts
// below zero, without their buses or beyond the plug-in's own.
// The plug-in (the VST3 wrapper before any of our code) neither crashes nor reads or writes out of
// bounds (run under the AddressSanitizer build), its output stays finite, and it sings afterwards.
#include "tests/support/AddressSpace.h"
#include "tests/support/DirectHostKit.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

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

// A host that counts more buses than the plug-in has (Carla 2.5.9's own VST3 host counts its
// channels as output buses: two, with an array of one). The entries past the plug-in's own buses
// (one stereo output, no input) are whatever the host's memory holds there: 512 channels either
// in memory of the host's own, which must stay as it was, or at addresses that are no memory at
// all. Nothing there is read or written; the block is processed into the bus the plug-in has, and
// the instance sings on.
TEST (HostContract, BusesCountedBeyondThePluginsOwnAreNotRead)
{
    struct Case
    {
        const char* name;
        int32 numInputs, numOutputs;
        bool noMemory; // the entries' channels point where nothing is mapped
    };

    // Memory of the host's own first: where a crash ends the run, the others have been seen.
    const Case cases[] = {
        { "ThreeOutputsIntoHostMemory", 0, 3, false },
        { "TwoInputsIntoHostMemory", 2, 1, false },
        { "TwoInputsWhereNothingIsMapped", 2, 1, true },
        { "TwoOutputsWhereNothingIsMapped", 0, 2, true },
    };

    constexpr int32 numSamples = 512;
    constexpr int junkChannels = 512;
    constexpr float poison = 7.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DirectVst3Host host;
        ASSERT_NO_FATAL_FAILURE (direct::start (host));
        for (int i = 0; i < 4; ++i)
            host.process (numSamples); // past the instance's first (silenced) blocks

        std::vector<float> hostMemory ((size_t) junkChannels * numSamples, poison);
        std::vector<float*> junkPointers ((size_t) junkChannels);
        for (size_t i = 0; i < junkPointers.size(); ++i)
            junkPointers[i] = c.noMemory ? reinterpret_cast<float*> ((uintptr_t) 64) : hostMemory.data() + i * numSamples;

        Vst::AudioBusBuffers junk {};
        junk.numChannels = junkChannels;
        junk.silenceFlags = ~(uint64) 0;
        junk.channelBuffers32 = junkPointers.data();

        std::vector<float> left ((size_t) numSamples, poison), right (left);
        float* channels[] = { left.data(), right.data() };
        std::vector<Vst::AudioBusBuffers> inputs ((size_t) std::max (c.numInputs, 1), junk), outputs ((size_t) c.numOutputs, junk);
        outputs[0] = {};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = channels;

        Vst3EventList events;
        events.noteOn (0, 57, 0.8f);
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = c.numInputs;
        data.inputs = inputs.data();
        data.numOutputs = c.numOutputs;
        data.outputs = outputs.data();
        data.inputEvents = &events;

        EXPECT_EQ (host.process (data), kResultOk);
        EXPECT_TRUE (std::all_of (hostMemory.begin(), hostMemory.end(), [] (float s) { return s == poison; }))
            << "the plug-in wrote into host memory past the buses it has";
        EXPECT_TRUE (std::none_of (left.begin(), left.end(), [] (float s) { return s == poison; })
                     && std::none_of (right.begin(), right.end(), [] (float s) { return s == poison; }))
            << "the plug-in's own output bus was not processed";
        EXPECT_TRUE (direct::finiteAndClipped (left) && direct::finiteAndClipped (right));

        Vst3EventList release;
        release.noteOff (0, 57);
        host.process (numSamples, nullptr, &release);
        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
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

namespace
{
// One block of `numSamples` samples (none when fewer) for the host's stereo output, whose channels
// lie between guards, with a note and a change of pw1 away from its saved value (pw1 runs from 0
// to 1: its saved value is its normalised value). `data` may be spoilt before process().
class GuardedBlock
{
public:
    GuardedBlock (DirectVst3Host& h, int32 numSamples)
        : host (h), left ((size_t) std::max (numSamples, 0) + 2 * guard, 7.0f), right (left),
          before (savedPw1()), changed (before < 0.5 ? 0.8 : 0.2)
    {
        channels[0] = left.data() + guard;
        channels[1] = right.data() + guard;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = channels;
        changes.add (*host.findParameter ("pw1"), changed, 0);
        events.noteOn (0, 60, 0.8f);

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numOutputs = 1;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;
    }

    tresult process() { return host.process (data); }

    double savedPw1() const { return direct::savedValue (host.getState(), "pw1").value_or (-1.0); }
    bool nothingWritten() const { return untouched (left) && untouched (right); }

    // A refused block: nothing of it was used.
    void expectNothingUsed() const
    {
        EXPECT_TRUE (nothingWritten()) << "a refused block wrote into the host's buffers";
        EXPECT_NEAR (savedPw1(), before, 1.0e-6) << "a refused block changed a parameter";
    }

private:
    static constexpr size_t guard = 32;
    static bool untouched (const std::vector<float>& v) { return std::all_of (v.begin(), v.end(), [] (float s) { return s == 7.0f; }); }

    DirectVst3Host& host;
    std::vector<float> left, right;
    float* channels[2] {};
    Vst::AudioBusBuffers outputBus {};
    Vst3ParameterChanges changes;
    Vst3EventList events;

public:
    Vst::ProcessData data {};
    const double before, changed;

    GuardedBlock (const GuardedBlock&) = delete;
    GuardedBlock& operator= (const GuardedBlock&) = delete;
};
} // namespace

// Zero or fewer samples: nothing is processed and nothing written. A call of zero samples is still
// the VST3 parameter flush; a negative count is refused whole.
TEST (HostContract, NonPositiveSampleCountsProcessNothing)
{
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));
    const auto pw1 = host.findParameter ("pw1");
    ASSERT_TRUE (pw1.has_value());

    for (const int32 count : { 0, -1, -4, -512, std::numeric_limits<int32>::min() })
    {
        SCOPED_TRACE ("count " + std::to_string (count));
        GuardedBlock block (host, count);
        const auto result = block.process();

        if (count == 0)
        {
            EXPECT_EQ (result, kResultOk);
            EXPECT_TRUE (block.nothingWritten());
            EXPECT_NEAR (block.savedPw1(), block.changed, 1.0e-6) << "the flush lost the change";
        }
        else
        {
            EXPECT_NE (result, kResultOk);
            block.expectNothingUsed();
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

namespace
{
// A host call that the VST3 contract does not allow, or that asks for more than the plug-in should
// take, made once the instance is set up at 48 kHz: a set-up at another rate or for blocks of up
// to 2^30 samples (then the instance is activated), or one block of 512 samples whose buses
// cannot be read as counted.
struct OddCall
{
    const char* name;
    std::function<tresult (DirectVst3Host&)> make;
    bool taken;      // a rate within the plug-in's range; everything else is refused
    double singsAt;  // the rate the instance then sings at
};

tresult setUpAt (DirectVst3Host& host, double rate, int32 maxBlock = 512)
{
    host.setProcessing (false);
    host.setActive (false);
    const auto result = host.setupProcessing (rate, maxBlock);
    host.setActive (true);
    host.setProcessing (true);
    return result;
}

// One block of 512 samples with the buses `spoil` leaves. Refused, it uses nothing of itself.
tresult blockWith (DirectVst3Host& host, const std::function<void (Vst::ProcessData&)>& spoil)
{
    GuardedBlock block (host, 512);
    spoil (block.data);
    const auto result = block.process();

    if (result != kResultOk)
        block.expectNothingUsed();

    return result;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
constexpr double lowest = BRENVALE_MIN_SAMPLE_RATE, highest = BRENVALE_MAX_SAMPLE_RATE;

const OddCall oddCalls[] = {
    { "RateNaN", [] (auto& h) { return setUpAt (h, nan); }, false, direct::sampleRate },
    { "RatePlusInfinity", [] (auto& h) { return setUpAt (h, infinity); }, false, direct::sampleRate },
    { "RateMinusInfinity", [] (auto& h) { return setUpAt (h, -infinity); }, false, direct::sampleRate },
    { "RateMinus48000", [] (auto& h) { return setUpAt (h, -48000.0); }, false, direct::sampleRate },
    { "RateZero", [] (auto& h) { return setUpAt (h, 0.0); }, false, direct::sampleRate },
    { "Rate1em300", [] (auto& h) { return setUpAt (h, 1.0e-300); }, false, direct::sampleRate },
    { "RateOne", [] (auto& h) { return setUpAt (h, 1.0); }, false, direct::sampleRate },
    { "RateJustBelowTheRange", [] (auto& h) { return setUpAt (h, std::nextafter (lowest, 0.0)); }, false, direct::sampleRate },
    { "RateJustAboveTheRange", [] (auto& h) { return setUpAt (h, std::nextafter (highest, infinity)); }, false, direct::sampleRate },
    { "RateOneGigahertz", [] (auto& h) { return setUpAt (h, 1.0e9); }, false, direct::sampleRate },
    { "RateLowestSupported", [] (auto& h) { return setUpAt (h, lowest); }, true, lowest },
    { "RateHighestSupported", [] (auto& h) { return setUpAt (h, highest); }, true, highest },
    { "BlocksOfUpTo2to30Samples", [] (auto& h)
      {
          const auto result = setUpAt (h, direct::sampleRate, 1 << 30);
          EXPECT_EQ (h.process (100000), kResultOk);
          EXPECT_TRUE (direct::finiteAndClipped (h.output (0)) && direct::finiteAndClipped (h.output (1)));
          return result;
      }, true, direct::sampleRate },
    { "BlockWithABusOfMinusOneChannels", [] (auto& h) { return blockWith (h, [] (auto& d) { d.outputs->numChannels = -1; }); }, false, direct::sampleRate },
    { "BlockWithMinusOneOutputBuses", [] (auto& h) { return blockWith (h, [] (auto& d) { d.numOutputs = -1; }); }, false, direct::sampleRate },
    { "BlockWithAnInputBusAndNoInputs", [] (auto& h) { return blockWith (h, [] (auto& d) { d.numInputs = 1; }); }, false, direct::sampleRate },
    { "BlockWithAnOutputBusAndNoOutputs", [] (auto& h) { return blockWith (h, [] (auto& d) { d.outputs = nullptr; }); }, false, direct::sampleRate },
};

// Named in test listings by its name, not by its bytes.
void PrintTo (const OddCall& call, std::ostream* out) { *out << call.name; }

class OddHostCall : public ::testing::TestWithParam<OddCall> {};
} // namespace

// Refused (the set-up the instance had stays) or, for a rate within the range, taken; either
// way no crash, no hang, no allocation beyond the bound, and the instance sings afterwards.
TEST_P (OddHostCall, IsRefusedOrSurvivedAndTheInstanceSings)
{
    const auto& call = GetParam();
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));
    for (int i = 0; i < 4; ++i)
        host.process (512); // past the instance's first (silenced) blocks

    const address_space::Growth growth;
    {
        const Watchdog watchdog (call.name, std::chrono::seconds (120));
        const auto result = call.make (host);

        if (call.taken)
            EXPECT_EQ (result, kResultOk);
        else
            EXPECT_EQ (result, kInvalidArgument);

        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host, 512, call.singsAt));
    }
    EXPECT_LT (growth.kiB(), address_space::boundKiB) << "KiB of address space taken";
}

INSTANTIATE_TEST_SUITE_P (HostContract, OddHostCall, ::testing::ValuesIn (oddCalls),
                          [] (const auto& c) { return std::string (c.param.name); });
