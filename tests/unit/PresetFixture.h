#pragma once

#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"
#include "tests/support/PlainParameter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// A clean user preset folder, a factory folder of the test's own and a processor whose
// parameter state the managers under test work on. The processor is made while both
// folders are empty, so its own start-up scan touches no fixture file.
class PresetFixture : public ::testing::Test
{
protected:
    using Params = std::map<juce::String, juce::String>;

    juce::File user = quillmoor::PresetManager::getUserPresetFolder();
    juce::File factory = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("factory-fixture");
    std::unique_ptr<PlainSynthAudioProcessor> processor;

    void SetUp() override
    {
        user.deleteRecursively();
        factory.deleteRecursively();
        factory.createDirectory();
        processor = std::make_unique<PlainSynthAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        user.deleteRecursively();
        factory.deleteRecursively();
    }

    juce::AudioProcessorValueTreeState& state() { return processor->parameterState; }

    std::unique_ptr<quillmoor::PresetManager> makeManager()
    {
        auto manager = std::make_unique<quillmoor::PresetManager> (state(), factory);
        manager->loadAllPresets();
        return manager;
    }

    static juce::File write (const juce::File& folder, const juce::String& relativePath, const juce::String& text)
    {
        auto file = folder.getChildFile ("./" + relativePath); // "./": a name may start with "~"
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // A preset document as a writer other than ours might produce it.
    static juce::String presetText (const juce::String& name, const juce::String& type = {},
                                    const juce::String& author = {}, const Params& params = {},
                                    const juce::String& notes = {})
    {
        juce::XmlElement root ("Brenvale");
        auto* program = root.createNewChildElement ("PROGRAM");
        program->setAttribute ("NAME", name);
        program->setAttribute ("TYPE", type);
        program->setAttribute ("AUTHOR", author);
        for (const auto& [id, value] : params)
        {
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
        }
        root.createNewChildElement ("NOTES")->setAttribute ("TEXT", notes);
        return root.toString();
    }

    static juce::StringArray names (const quillmoor::PresetManager& manager)
    {
        juce::StringArray result;
        for (auto* p : manager.getPresetList())
            result.add (p->info.name);
        return result;
    }

    // The listed preset of that name, whatever filter is in force; null when none is.
    static quillmoor::Preset* presetNamed (const quillmoor::PresetManager& manager, const juce::String& name)
    {
        for (auto* p : manager.getAllPresets())
            if (p->info.name == name)
                return p;
        return nullptr;
    }

    // The "value" texts of a document's PARAMs of one id, in document order.
    static juce::StringArray paramValues (const juce::File& file, const juce::String& id)
    {
        juce::StringArray values;
        if (auto document = juce::parseXML (file))
            for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    values.add (param->getStringAttribute ("value"));
        return values;
    }

    float plainValue (const juce::String& id)
    {
        return state().getRawParameterValue (id)->load();
    }

    void setPlainValue (const juce::String& id, float value)
    {
        setPlainParameter (*processor, id, value);
        state().copyState(); // what the parameter state's timer does: values into the tree
    }

#ifdef BRENVALE_PRESET_TOOL
    // Runs brenvale-preset, the writer of the factory library, as the build runs it: its exit
    // code (-1 when it cannot be started), its output in `output`.
    static int runPresetTool (const juce::StringArray& args, juce::String& output)
    {
        juce::StringArray command { BRENVALE_PRESET_TOOL };
        command.addArray (args);
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        return (int) process.getExitCode();
    }
#endif

    // Every file below `folder` with its bytes, to show that nothing was rewritten. (Held as
    // std::string: copying or comparing an empty juce::MemoryBlock hands null to memcpy/memcmp.)
    static std::map<juce::String, std::string> contentsOf (const juce::File& folder)
    {
        std::map<juce::String, std::string> result;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            result[f.getFullPathName()] = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
        return result;
    }
};

// With a victim folder in the scratch home: files of the user's or other programs' that a test
// aims the library at, which must come out as they went in.
class PresetVictimFixture : public PresetFixture
{
protected:
    juce::File victim = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("victim");

    // Sets a parameter of another instance (a second track on the same user folder) and lets
    // its state take the value in.
    static void setPlain (PlainSynthAudioProcessor& instance, const juce::String& id, float value)
    {
        setPlainParameter (instance, id, value);
        instance.parameterState.copyState();
    }

    void SetUp() override
    {
        PresetFixture::SetUp();
        victim.deleteRecursively();
        victim.createDirectory();
    }

    void TearDown() override
    {
        PresetFixture::TearDown();
        victim.deleteRecursively();
    }
};
