/*
 * Checks that prepareToPlay sizes the delay/chorus/reverb line and the scope buffer from the
 * sample rate. Rates outside SampleRateRange are clamped to the nearest bound, and NaN falls back
 * to 44100. Both tests then drive the extra choir stages and the effects through their parameters
 * and require every output sample to be finite, and the second also requires the note to be
 * audible.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "engine/SampleRateRange.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/PlainParameter.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

TEST (ProcessorEffectStages, PreparedForTheHostRateAndRunFromTheParameters)
{
    PlainSynthAudioProcessor p;
    p.prepareToPlay (96000.0, 256);
    // 96000 Hz gives 262144 (2^18) and 44100 Hz gives 131072 (2^17). Both satisfy the later bound
    // of at least twice and under four times the rate: 192000 ≤ 262144 < 384000.
    EXPECT_EQ (p.delayChorusReverb.getDelayLineSize(), 262144);

    // This turns on the three extra choir stages and the effects section before rendering.
    for (const char* id : { "choiron2", "choiron3", "choiron4", "fxon" })
        setPlainParameter (p, id, 1.0f);
    setPlainParameter (p, "tunings", 5.0f);
    setPlainParameter (p, "spread", 1.0f);
    setPlainParameter (p, "mix", 0.5f);
    setPlainParameter (p, "shimmer", 0.7f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // No MIDI is sent here, so only finiteness is checked, not level.
    for (int block = 0; block < 50; ++block)
    {
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    // Releasing and preparing again at a lower rate must shrink the delay line, not keep the
    // larger one.
    p.releaseResources();
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.delayChorusReverb.getDelayLineSize(), 131072);
}

// Prepared directly for a rate no host gets through (the VST3 wrapper refuses them), the
// processor prepares for the nearest supported rate: no buffer sized from the rate given, no
// preparation that never ends, and it sings.
TEST (ProcessorEffectStages, RatesOutsideTheSupportedRangePrepareForTheNearestInside)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
    const double lowest = SampleRateRange::minimum, highest = SampleRateRange::maximum;
    // NaN maps to 44100 rather than to a bound. Infinities and huge values go to the nearest
    // bound, while zero, negative and tiny positive rates go to the lowest.
    const struct { double given, prepared; } cases[] = {
        { nan, 44100.0 }, { infinity, highest }, { -infinity, lowest }, { -48000.0, lowest }, { 0.0, lowest },
        { 1.0e-300, lowest }, { 1.0, lowest }, { 1.0e9, highest }, { 1.0e300, highest }, { lowest, lowest }, { highest, highest },
    };

    // One processor is reused for every case, so each prepareToPlay replaces the previous
    // preparation.
    PlainSynthAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("prepared for " + std::to_string (c.given));
        // The growth is measured around the preparation alone, and the watchdog covers only the
        // prepareToPlay call.
        const address_space::Growth growth;
        {
            const Watchdog watchdog ("preparing for " + std::to_string (c.given));
            p.prepareToPlay (c.given, 512);
        }
        EXPECT_LT (growth.kiB(), address_space::boundKiB) << "KiB of address space taken";

        EXPECT_EQ (p.getSampleRate(), c.prepared);
        // The scope buffer holds a sixteenth of a second, truncated: at 44100 Hz, 2756.25 becomes
        // 2756.
        EXPECT_EQ (p.scopeBuffer.getNumSamples(), (int) (c.prepared * 0.0625));
        EXPECT_GE (p.delayChorusReverb.getDelayLineSize(), 2.0 * c.prepared);
        EXPECT_LT (p.delayChorusReverb.getDelayLineSize(), 4.0 * c.prepared);

        setPlainParameter (p, "fxon", 1.0f);
        setPlainParameter (p, "choiron2", 1.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            p.processBlock (buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                }
        }
        // All notes off stops this case's note so it does not carry into the next case on the same
        // processor.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        p.processBlock (buffer, midi);
        EXPECT_GT (peak, 0.01f) << "the note sings";
    }
}
