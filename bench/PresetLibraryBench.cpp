// Building an instance of the plug-in with a user preset folder of 0, 5,000 and 50,000 presets:
// the scan of the library is part of the constructor, so the time above the empty folder's is
// what the library costs every instance a host builds (a song with eight instances pays it
// eight times, and the host builds one more for its compatibility query). The folders are made
// once, below the temporary folder, and kept for later runs.

#include "engine/PlainSynthAudioProcessor.h"
#include "guard/XmlInputGuard.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace
{
    // One preset document as the save panel writes it, with "@NAME@" for its name.
    juce::String presetTemplate()
    {
        PlainSynthAudioProcessor processor;
        const auto full = quillmoor::PresetManager::makeFullPresetState (processor, processor.parameterState.copyState());
        const auto named = quillmoor::PresetManager::writeInfoToState ({ "@NAME@", "Pad", "Bench", "kept for timing" }, full);
        return named.createXml()->toString();
    }

    // A home folder below the temporary folder, made once by `fill` on its user preset folder
    // and kept for later runs.
    juce::File keptHome (const juce::String& name, const std::function<void (const juce::File&)>& fill)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("brenvale-bench-libraries")
                              .getChildFile (name);
        const auto complete = home.getChildFile ("complete");
        if (complete.existsAsFile())
            return home;

        home.deleteRecursively();
        const auto folder = home.getChildFile ("Music").getChildFile ("Quillmoor").getChildFile ("Brenvale Synth");
        folder.createDirectory();
        fill (folder);
        complete.create();
        return home;
    }

    // A home folder whose user preset folder holds `count` presets, each of its own name.
    juce::File homeWithPresets (int count)
    {
        return keptHome ("presets-" + juce::String (count), [count] (const juce::File& folder)
        {
            const auto text = presetTemplate();
            for (int i = 0; i < count; ++i)
            {
                // Sub-folders of 1,000, as a large library is kept.
                const auto name = "Library " + juce::String (i).paddedLeft ('0', 5);
                const auto file = folder.getChildFile ("set " + juce::String (i / 1000)).getChildFile (name + ".xml");
                file.getParentDirectory().createDirectory();
                file.replaceWithText (text.replace ("@NAME@", name));
            }
        });
    }

    class ScopedHome
    {
    public:
        explicit ScopedHome (const juce::File& home) : previous (std::getenv ("HOME"))
        {
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }
        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    private:
        juce::String previous;
    };

    // Builds instances with `home` as the home folder.
    void buildInstances (benchmark::State& state, const juce::File& homeFolder)
    {
        const ScopedHome home (homeFolder);
        size_t listed = 0;
        for (auto _ : state)
        {
            auto processor = std::make_unique<PlainSynthAudioProcessor>();
            listed = processor->presetManager.getAllPresets().size();
            benchmark::DoNotOptimize (processor.get());
        }
        state.counters["listed"] = (double) listed;
    }

    void instanceWithUserPresets (benchmark::State& state)
    {
        buildInstances (state, homeWithPresets ((int) state.range (0)));
    }
}

BENCHMARK (instanceWithUserPresets)->Arg (0)->Arg (5000)->Arg (50000)->Unit (benchmark::kMillisecond)->UseRealTime();

// Files made to be costly, in the user preset folder. With arg 1 it holds two presets of a few
// megabytes of character references (a name of 700,000 "&#65;", notes of 780,000 "&amp;"), with
// arg 0 nothing: the difference is what they cost every instance a host builds, whose scan
// reads the texts the list shows. It should stay below half a second.
namespace
{
    juce::File homeWithHostilePresets (bool withPresets)
    {
        return keptHome (withPresets ? "hostile-references" : "hostile-none", [withPresets] (const juce::File& folder)
        {
            if (! withPresets)
                return;
            const auto text = presetTemplate();
            folder.getChildFile ("long name.xml").replaceWithText (text.replace ("@NAME@", juce::String::repeatedString ("&#65;", 700000)));
            folder.getChildFile ("long notes.xml").replaceWithText (text.replace ("@NAME@", "Long notes")
                                                                        .replace ("kept for timing", juce::String::repeatedString ("&amp;", 780000)));
        });
    }

    void instanceWithHostilePresets (benchmark::State& state)
    {
        buildInstances (state, homeWithHostilePresets (state.range (0) != 0));
    }

    // A preset whose PROGRAM holds 340,000 distinct attribute names in falling order, of a prefix
    // of their own (JUCE keeps a name it met for a while: every file needs new ones).
    // With `atTheCaps`, the most the XML guard lets through instead: as many distinct names as
    // it allows, in falling order, on elements of as many attributes as it allows.
    juce::File attributeHeavyPreset (const juce::File& folder, bool atTheCaps = false)
    {
        using quillmoor::XmlInputGuard;
        // Names of eight characters keep the file within the preset cap: two letters, six digits.
        static int files = 0;
        const juce::String prefix = juce::String::charToString ((juce::juce_wchar) ('a' + files / 26 % 26))
                                  + juce::String::charToString ((juce::juce_wchar) ('a' + files % 26));
        ++files;
        juce::MemoryOutputStream text;
        const auto name = [&] (int i) { text << " " << prefix << juce::String (i).paddedLeft ('0', 6) << "=\"\""; };

        if (atTheCaps)
        {
            // Brenvale, PROGRAM, NAME, e, PARAM, id and value are the other names.
            const int names = XmlInputGuard::maxDistinctNames - 7;
            text << "<Brenvale><PROGRAM NAME=\"Heavy\"/>";
            for (int i = names; i > 0; --i)
            {
                if ((names - i) % XmlInputGuard::maxAttributesPerElement == 0)
                    text << (i == names ? "<e" : "/><e");
                name (i);
            }
            text << "/>";
        }
        else
        {
            text << "<Brenvale><PROGRAM NAME=\"Heavy\"";
            for (int i = 340000; i > 0; --i)
                name (i);
            text << "/>";
        }

        text << "<PARAM id=\"voices\" value=\"9\"/></Brenvale>";
        const auto file = folder.getChildFile ("heavy.xml");
        file.replaceWithData (text.getData(), text.getDataSize());
        return file;
    }

    // Loading the attribute-heavy preset from the browser: under half a second, or refused
    // (then it is not listed, and "loaded" is 0). Each run with names of its own.
    void loadAttributeHeavyPreset (benchmark::State& state)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brenvale-bench-heavy");
        home.deleteRecursively();
        const ScopedHome scopedHome (home);
        const auto folder = quillmoor::PresetManager::getUserPresetFolder();
        folder.createDirectory();
        bool loaded = false;

        for (auto _ : state)
        {
            state.PauseTiming();
            attributeHeavyPreset (folder);
            auto processor = std::make_unique<PlainSynthAudioProcessor>();
            state.ResumeTiming();

            processor->presetManager.selectPresetByName ("Heavy");
            loaded = processor->presetManager.getCurrentPreset() != nullptr
                  && processor->presetManager.getCurrentPreset()->info.name == "Heavy";

            state.PauseTiming();
            processor.reset();
            state.ResumeTiming();
        }
        state.counters["loaded"] = loaded ? 1.0 : 0.0;
        home.deleteRecursively();
    }

    // The same file read through the XML guard, as a preset's document is read when it is loaded
    // (also one replaced since the scan listed it): parsed, or refused. Arg 1: the file at the
    // guard's caps, which is parsed.
    void readAttributeHeavyPreset (benchmark::State& state)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brenvale-bench-heavy-read");
        folder.createDirectory();
        bool parsed = false;

        for (auto _ : state)
        {
            state.PauseTiming();
            const auto file = attributeHeavyPreset (folder, state.range (0) != 0);
            state.ResumeTiming();

            parsed = quillmoor::XmlInputGuard::parse (file, quillmoor::XmlInputGuard::presetLimit) != nullptr;
        }
        state.counters["parsed"] = parsed ? 1.0 : 0.0;
        folder.deleteRecursively();
    }
}

BENCHMARK (instanceWithHostilePresets)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (loadAttributeHeavyPreset)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (readAttributeHeavyPreset)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
