// Plug-in state and factory presets through the VST3 interface, as a DAW sees them.
#include "engine/ParamDefinition.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
juce::File bundlePath() { return juce::File (BRENVALE_VST3_PATH); }

std::vector<float> ourParameters (const PluginHost& host)
{
    std::vector<float> values;
    for (const auto& def : paramDefinitions)
        values.push_back (host.getParameterNormalised (def.id));
    return values;
}

// Level in dB of channel 0 over successive 50 ms windows.
std::vector<double> levelContour (const juce::AudioBuffer<float>& audio)
{
    std::vector<double> db;
    const int window = 2400;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
        db.push_back (juce::Decibels::gainToDecibels ((double) audio.getRMSLevel (0, start, window), -200.0));
    return db;
}

void load (PluginHost& host, const juce::File& bundle)
{
    juce::String error;
    ASSERT_TRUE (host.load (bundle, 48000.0, 512, error)) << error;
}
}

TEST (PluginStateE2E, SavedStateRestoresEveryParameterAndTheSound)
{
    PluginHost first;
    load (first, bundlePath());

    // Settings without the random walks, so two instances render alike: the table defaults
    // (the start-up preset has the Choir Room, the effects and the pitch wander on), then these.
    first.setParametersToDefaults();
    const std::vector<std::pair<const char*, float>> settings {
        { "chaoson", 0.0f }, { "pw1", 0.2f }, { "voices", 7.0f }, { "midhz", 1000.0f }, { "mideq", -4.5f },
        { "tonguex", 0.3f }, { "tonguey", 0.7f }, { "rf1", 0.4f }, { "fxon", 1.0f }, { "mix", 0.35f }, { "attack1", 0.2f },
    };
    for (const auto& [id, value] : settings)
        ASSERT_TRUE (first.setParameter (id, value)) << id;

    const auto saved = ourParameters (first);
    const auto state = first.getState();
    ASSERT_GT (state.getSize(), 9u);

    for (const auto& [id, value] : settings)
        first.setParameterNormalised (id, 1.0f - first.getParameterNormalised (id));
    ASSERT_NE (ourParameters (first), saved);

    first.setState (state);
    EXPECT_EQ (ourParameters (first), saved);

    PluginHost second, third, fresh;
    load (second, bundlePath());
    load (third, bundlePath());
    load (fresh, bundlePath());
    second.setState (state);
    third.setState (state);
    EXPECT_EQ (ourParameters (second), saved);

    // Each instance seeds its breath and jitter noise from the clock, so two renders of
    // one state agree in their level contour, not sample by sample; an instance that
    // was not restored (0.2 s attack here, 0.01 s there) does not.
    const auto midi = second.notesToMidi ({ { 0.05, 0.6, 57, 0.8f }, { 0.3, 0.5, 64, 0.7f } });
    const auto a = levelContour (second.render (midi, 1.0));
    const auto b = levelContour (third.render (midi, 1.0));
    const auto unrestored = levelContour (fresh.render (midi, 1.0));

    double largestDifferenceFromUnrestored = 0.0;
    for (size_t w = 0; w < a.size(); ++w)
    {
        if (a[w] > -60.0 || b[w] > -60.0)
        {
            EXPECT_NEAR (a[w], b[w], 1.5) << "window " << w;
        }
        largestDifferenceFromUnrestored = std::max (largestDifferenceFromUnrestored, std::abs (a[w] - unrestored[w]));
    }
    EXPECT_GT (largestDifferenceFromUnrestored, 6.0);
}

// The plug-in finds the factory presets in its own bundle, below Contents/Resources/Presets,
// and starts with "chorused ah vibrato".
TEST (PluginStateE2E, FactoryPresetsAreReadFromTheBundle)
{
    const auto copy = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bundle-copy/Brenvale.vst3");
    copy.getParentDirectory().deleteRecursively();
    ASSERT_TRUE (copy.createDirectory());
    ASSERT_TRUE (bundlePath().copyDirectoryTo (copy));

    juce::XmlElement preset ("Brenvale");
    auto* program = preset.createNewChildElement ("PROGRAM");
    program->setAttribute ("NAME", "chorused ah vibrato");
    program->setAttribute ("TYPE", "Choir");
    for (auto [id, value] : { std::pair { "voices", "7" }, std::pair { "pw1", "0.25" } })
    {
        auto* param = preset.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    // In place of the library's own preset of that name, in a sub-folder.
    const auto factory = copy.getChildFile ("Contents/Resources/Presets");
    ASSERT_TRUE (factory.deleteRecursively());
    const auto file = factory.getChildFile ("Choirs/chorused ah vibrato.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.writeTo (file));

    PluginHost host;
    load (host, copy);
    EXPECT_NEAR (host.getParameterNormalised ("voices"), (7.0f - 2.0f) / 8.0f, 1.0e-6f);
    EXPECT_NEAR (host.getParameterNormalised ("pw1"), 0.25f, 1.0e-6f);
    EXPECT_NEAR (host.getParameterNormalised ("ps1"), 0.5f, 1.0e-6f);

    // The copy in the user folder that a factory preset stands for is not made by loading it.
    const auto user = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillmoor/Brenvale Synth");
    EXPECT_FALSE (user.getChildFile ("chorused ah vibrato.xml").exists());
}

// An instance loads its start-up preset while it is constructed, so the first block it
// processes is silent: a note from that block's first sample is heard from the second
// block on. An instance that has processed a block before sings in the note's first block.
TEST (PluginStateE2E, StartupPresetLoadSilencesTheFirstBlock)
{
    const int block = 512;
    PluginHost fresh, warm;
    load (fresh, bundlePath());
    load (warm, bundlePath());
    warm.render ({}, block / 48000.0);

    const auto note = fresh.notesToMidi ({ { 0.0, 0.2, 57, 100.0f / 127.0f } });
    const auto afterLoad = fresh.render (note, 2 * block / 48000.0);
    const auto afterBlock = warm.render (note, 2 * block / 48000.0);

    // The preset's 120 ms attack keeps the note's first blocks quiet, far from silent.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (afterLoad.getMagnitude (ch, 0, block), 0.0f) << "channel " << ch;
        EXPECT_GT (afterLoad.getRMSLevel (ch, block, block), 1.0e-5f) << "channel " << ch;
        EXPECT_GT (afterBlock.getRMSLevel (ch, 0, block), 1.0e-5f) << "channel " << ch;
    }
}
