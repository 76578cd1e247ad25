// Loads the built bundle through JUCE's VST3 hosting, as a DAW does.
#include "engine/ParamDefinition.h"
#include "tests/support/StartupPreset.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cmath>
#include <cstring>

namespace
{
juce::File bundlePath() { return juce::File (BRENVALE_VST3_PATH); }

class PluginFrame : public ::testing::Test
{
protected:
    PluginHost host;

    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (host.load (bundlePath(), 48000.0, 512, error)) << error;
    }
};
}

TEST_F (PluginFrame, IdentityAndBuses)
{
    const auto& d = host.description();
    EXPECT_EQ (d.name, "Brenvale");
    EXPECT_EQ (d.manufacturerName, "Quillmoor");
    EXPECT_EQ (d.version, "1.0.1");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument"));
    EXPECT_TRUE (d.category.contains ("Synth"));

    auto* p = host.instance();
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getBusCount (true), 0);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getBus (false, 0)->getNumberOfChannels(), 2);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
}

TEST_F (PluginFrame, ParametersInTableOrder)
{
    const auto& params = host.instance()->getParameters();
    // The wrapper adds its bypass and MIDI-CC proxy parameters after ours.
    ASSERT_GE (params.size(), numParams);
    const auto startup = startupPresetValues (bundlePath());
    ASSERT_EQ (startup.size(), (size_t) numParams) << "the bundle holds no \"chorused ah vibrato\"";

    for (int r = 0; r < numParams; ++r)
    {
        const auto& def = paramDefinitions[(size_t) r];
        auto* p = params[r];
        EXPECT_EQ (host.findParameter (def.id), r) << def.id;
        EXPECT_EQ (p->getName (128), juce::String (def.name)) << def.id;
        EXPECT_TRUE (p->getCurrentValueAsText().isNotEmpty()) << def.id;

        // Plain values as normalised ones: proportion of the range, skewed rows by power.
        auto normalised = [&def, r] (double plain)
        {
            double proportion = juce::jlimit (0.0, 1.0, (plain - def.minimum) / (def.maximum - def.minimum));
            if (paramSkew (r) != 1.0 && proportion > 0.0)
                proportion = std::pow (proportion, paramSkew (r));
            return proportion;
        };
        // Defaults are the table's; current values are those of the start-up preset.
        EXPECT_NEAR (p->getDefaultValue(), normalised (def.defaultValue), 1.0e-4) << def.id;
        EXPECT_NEAR (p->getValue(), normalised (startup[(size_t) r]), 1.0e-4) << def.id;
    }

    // Ranges: the two ends of a few rows read back as their display texts.
    EXPECT_TRUE (host.setParameter ("midhz", 8000.0f));
    EXPECT_EQ (host.getParameterText ("midhz"), "8.0K Hz");
    EXPECT_TRUE (host.setParameter ("midhz", 220.0f));
    EXPECT_EQ (host.getParameterText ("midhz"), "220 Hz");
    EXPECT_TRUE (host.setParameter ("a4tune", -1.0f));
    EXPECT_EQ (host.getParameterText ("a4tune"), "415.30 Hz");
    EXPECT_TRUE (host.setParameter ("voices", 10.0f));
    EXPECT_EQ (host.getParameterText ("voices"), "10");
}

// JUCE's VST3 wrapper publishes a program list only for more than one program, so the
// single "no name" program is checked on the processor itself (unit tests).

TEST_F (PluginFrame, PlayedNoteGivesFiniteOutput)
{
    const auto audio = host.render (host.notesToMidi ({ { 0.0, 0.5, 69, 0.8f } }), 1.0);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
}

// The component and controller class ids equal those of a VST2 plug-in with the same
// code and name: 'V' 'S' then 'T' or 'E', the code 'Brnl', the name in lower case,
// padded with zeros to 16 bytes.
TEST (PluginFactory, ClassIdsFollowTheVst2Rule)
{
    const auto so = bundlePath().getChildFile ("Contents/x86_64-linux/Brenvale.so");
    ASSERT_TRUE (so.existsAsFile());
    void* lib = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (lib, nullptr) << dlerror();

    struct FUnknownVtbl { void* queryInterface; void* addRef; long (*release) (void*); };
    struct PClassInfo { char cid[16]; int cardinality; char category[32]; char name[64]; };
    struct FactoryVtbl
    {
        void* queryInterface; void* addRef; unsigned (*release) (void*);
        int (*getFactoryInfo) (void*, void*);
        int (*countClasses) (void*);
        int (*getClassInfo) (void*, int, PClassInfo*);
    };
    struct Factory { FactoryVtbl* vtbl; };

    using InitFn = bool (*) (void*);
    if (auto init = (InitFn) dlsym (lib, "ModuleEntry"))
    {
        ASSERT_TRUE (init (lib));
    }
    auto getFactory = (Factory* (*) ()) dlsym (lib, "GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);
    Factory* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    auto expectedId = [] (char kind)
    {
        std::array<char, 16> id {};
        const char* text = "VS";
        id[0] = text[0]; id[1] = text[1]; id[2] = kind;
        std::memcpy (id.data() + 3, "Brnl", 4);
        std::memcpy (id.data() + 7, "brenvale", 8);
        return id;
    };

    bool sawComponent = false, sawController = false;
    const int n = factory->vtbl->countClasses (factory);
    for (int i = 0; i < n; ++i)
    {
        PClassInfo info {};
        ASSERT_EQ (factory->vtbl->getClassInfo (factory, i, &info), 0);
        std::array<char, 16> cid;
        std::memcpy (cid.data(), info.cid, 16);

        if (std::strcmp (info.category, "Audio Module Class") == 0)
        {
            sawComponent = true;
            EXPECT_EQ (cid, expectedId ('T'));
            EXPECT_STREQ (info.name, "Brenvale");
        }
        else if (std::strcmp (info.category, "Component Controller Class") == 0)
        {
            sawController = true;
            EXPECT_EQ (cid, expectedId ('E'));
        }
    }
    EXPECT_TRUE (sawComponent);
    EXPECT_TRUE (sawController);

    factory->vtbl->release (factory);
    using ExitFn = bool (*) ();
    if (auto exitFn = (ExitFn) dlsym (lib, "ModuleExit"))
        exitFn();
    dlclose (lib);
}
