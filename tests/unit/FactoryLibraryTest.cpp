// The factory library as it ships: resources/Presets, written by brenvale-preset from
// resources/factory-presets.txt and copied into the bundle by every build.
#include "tests/unit/PresetFixture.h"

#include <cmath>
#include <set>

using quillmoor::PresetManager;

namespace
{
juce::File resources() { return juce::File (BRENVALE_RESOURCES); }
juce::File library() { return resources().getChildFile ("Presets"); }

juce::Array<juce::File> libraryFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.xml", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}
}

class FactoryLibrary : public PresetFixture {};

// Each file holds exactly the 70 parameters in table order, each in range and on its step,
// and loads through the preset manager at the value written (nothing clamped or snapped).
TEST_F (FactoryLibrary, EveryPresetIsCompleteInRangeAndLoadsAsWritten)
{
    const auto files = libraryFiles (library());
    ASSERT_GE (files.size(), 11);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto document = juce::parseXML (file);
        ASSERT_NE (document, nullptr);
        const auto written = document->toString();
        PresetManager::repairDocument (*document, state());
        EXPECT_EQ (document->toString(), written) << "the repair would change it";

        int row = 0;
        for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
        {
            ASSERT_LT (row, numParams);
            const auto& def = paramDefinitions[(size_t) row++];
            EXPECT_EQ (param->getStringAttribute ("id"), def.id);
            const double value = param->getDoubleAttribute ("value", std::nan (""));
            EXPECT_GE (value, def.minimum) << def.id;
            EXPECT_LE (value, def.maximum) << def.id;
            if (def.interval > 0.0)
            {
                const double steps = (value - def.minimum) / def.interval;
                EXPECT_NEAR (steps, std::round (steps), 1.0e-6) << def.id;
            }
        }
        EXPECT_EQ (row, numParams);
    }

    PresetManager manager (state(), library());
    manager.loadAllPresets();
    const auto presets = manager.getPresetList();
    ASSERT_EQ (presets.size(), (size_t) files.size()) << "two files share a name";

    std::set<juce::String> types;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = *presets[i];
        SCOPED_TRACE (preset.info.name.toStdString());
        EXPECT_EQ (preset.info.author, "Quillmoor");
        EXPECT_TRUE (preset.info.type.isNotEmpty());
        EXPECT_TRUE (preset.info.notes.isNotEmpty());
        types.insert (preset.info.type);

        manager.selectPreset (i);
        for (const auto* param : preset.getDocument().getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            const auto& def = paramDefinitions[(size_t) findParamRow (id.toRawUTF8())];
            EXPECT_NEAR (plainValue (id), param->getDoubleAttribute ("value"), 1.0e-6 * (def.maximum - def.minimum)) << id;
        }
    }
    EXPECT_GE (types.size(), 4u);
    EXPECT_TRUE (manager.isNameListed (PlainSynthAudioProcessor::startupPresetName));
}

// The shipped files are what the description gives today: the same files, byte for byte,
// and no file left over from a preset since renamed or removed.
TEST_F (FactoryLibrary, FilesAreThoseTheDescriptionWrites)
{
    const auto out = factory.getChildFile ("regenerated");
    juce::String output;
    ASSERT_EQ (runPresetTool ({ "--out", out.getFullPathName(),
                                resources().getChildFile ("factory-presets.txt").getFullPathName() }, output), 0) << output;

    const auto shipped = libraryFiles (library());
    const auto regenerated = libraryFiles (out);
    ASSERT_EQ (shipped.size(), regenerated.size());
    for (int i = 0; i < shipped.size(); ++i)
    {
        EXPECT_EQ (shipped[i].getRelativePathFrom (library()), regenerated[i].getRelativePathFrom (out));
        juce::MemoryBlock a, b;
        shipped[i].loadFileAsData (a);
        regenerated[i].loadFileAsData (b);
        EXPECT_EQ (a, b) << shipped[i].getFileName();
    }
}
