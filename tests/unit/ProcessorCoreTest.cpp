#include "engine/PlainSynthAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorCore, FreshInstanceHoldsTableDefaults)
{
    PlainSynthAudioProcessor p;
    for (int r = 0; r < numParams; ++r)
    {
        ASSERT_NE (p.paramValues[(size_t) r], nullptr) << r;
        const auto& def = paramDefinitions[(size_t) r];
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
    EXPECT_EQ (p.getInputChannelName (4), "5");
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    EXPECT_EQ (p.getBlockSize(), 512);
}

TEST (ProcessorCore, OneProgramWhateverTheIndex)
{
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
    EXPECT_EQ (p.settingsFilePrefix, appData + "/Quillmoor Data/Brenvale");
}

TEST (ProcessorCore, TwoInstancesHaveTheirOwnParameterState)
{
    PlainSynthAudioProcessor a, b;
    a.parameterState.getParameter ("voices")->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (a.paramValues[ParamRow::voices]->load(), 10.0f);
    EXPECT_FLOAT_EQ (b.paramValues[ParamRow::voices]->load(), 4.0f);
}
