/*
 * Checks a freshly built PlainSynthAudioProcessor. Every parameter slot must hold its table
 * default, and the host-facing queries must answer fixed values. It also checks that program calls
 * ignore their index, that the settings path sits under the application data folder, and that
 * separate instances keep separate parameter state. A final test sets every parameter to NaN and
 * expects them to read as their clamped defaults, with audio that stays finite and audible.
 */
#include "engine/PlainSynthAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

TEST (ProcessorCore, FreshInstanceHoldsTableDefaults)
{
    PlainSynthAudioProcessor p;
    // paramValues holds one atomic per definition row, indexed by row number, and none may be
    // null.
    for (int r = 0; r < numParams; ++r)
    {
        ASSERT_NE (p.paramValues[(size_t) r], nullptr) << r;
        const auto& def = paramDefinitions[(size_t) r];
        // midq is the one row whose raw value differs from its table default: it reads 0.4 rather
        // than its stored default below the range.
        const float expected = r == ParamRow::midq ? 0.4f : (float) def.defaultValue;
        EXPECT_FLOAT_EQ (p.paramValues[(size_t) r]->load(), expected) << def.id;
    }
    // "midq" keeps its stored default below the range: its normalised default is 0.
    EXPECT_FLOAT_EQ (p.parameterState.getParameter ("midq")->getDefaultValue(), 0.0f);
    EXPECT_EQ (p.parameterState.state.getType().toString(), "Brenvale");
    EXPECT_EQ (p.pluginState.getType().toString(), "PluginState");
}

TEST (ProcessorCore, HostAnswers)
{
    // The sample rate and block size checked here are what the processor reports before
    // prepareToPlay is ever called.
    PlainSynthAudioProcessor p;
    EXPECT_EQ (p.getName(), "Brenvale");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getOutputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    // With no inputs at all, asking for input channel index 4 still answers "5": the names are
    // just the index plus one.
    EXPECT_EQ (p.getInputChannelName (4), "5");
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    EXPECT_EQ (p.getBlockSize(), 512);
}

TEST (ProcessorCore, OneProgramWhateverTheIndex)
{
    // There is one program. Every index reads and renames the same name, and setCurrentProgram
    // leaves the current program at 0.
    PlainSynthAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (5), "no name");
    EXPECT_EQ (p.getProgramName (5), p.getProgramName (0));
    p.changeProgramName (3, "Verse");
    EXPECT_EQ (p.getProgramName (0), "Verse");
    EXPECT_EQ (p.getProgramName (7), "Verse");
    p.setCurrentProgram (2);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (ProcessorCore, SettingsPrefixLiesInTheApplicationDataFolder)
{
    PlainSynthAudioProcessor p;
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
    // The prefix is the application data folder joined with "Quillmoor Data/Brenvale".
    EXPECT_EQ (p.settingsFilePrefix, appData + "/Quillmoor Data/Brenvale");
}

TEST (ProcessorCore, TwoInstancesHaveTheirOwnParameterState)
{
    PlainSynthAudioProcessor a, b;
    // A normalised 1.0 maps voices to its plain maximum, 10, in a only; b keeps its default of 4.
    a.parameterState.getParameter ("voices")->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (a.paramValues[ParamRow::voices]->load(), 10.0f);
    EXPECT_FLOAT_EQ (b.paramValues[ParamRow::voices]->load(), 4.0f);
}

// A host can send NaN as an automation value; JUCE's range limiting passes it through.
TEST (ProcessorCore, ParametersAutomatedToNaNSingAtTheirDefaults)
{
    PlainSynthAudioProcessor p;
    // prepareToPlay must come before processBlock so that the voices and buffers exist for 48 kHz
    // blocks of 256.
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);

    // Every parameter is sent NaN through the host path before any audio is rendered.
    for (int row = 0; row < numParams; ++row)
        p.parameterState.getParameter (paramDefinitions[(size_t) row].id)
            ->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    for (int row = 0; row < numParams; ++row)
    {
        const auto& d = paramDefinitions[(size_t) row];
        // Each raw value must equal the table default clamped into its range. For midq, that
        // clamping pulls a below-range default up to its minimum.
        EXPECT_EQ (p.param (row), (float) juce::jlimit (d.minimum, d.maximum, d.defaultValue)) << d.id;
    }

    float peak = 0.0f;
    // 40 blocks of 256 samples is about 0.21 s at 48 kHz. The two notes are sent only in the first
    // block, because the MIDI is cleared afterwards, so they are never retriggered.
    for (int block = 0; block < 40; ++block)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (ch, i);
                // Every sample must be finite; the peak then shows the notes still sound despite
                // the NaN automation.
                ASSERT_TRUE (std::isfinite (x));
                peak = std::max (peak, std::abs (x));
            }
    }
    EXPECT_GT (peak, 0.01f) << "the notes sing";
}
