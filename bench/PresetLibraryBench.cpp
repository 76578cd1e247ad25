// Building an instance of the plug-in with a user preset folder of 0, 5,000 and 50,000 presets:
// the scan of the library is part of the constructor, so the time above the empty folder's is
// what the library costs every instance a host builds (a song with eight instances pays it
// eight times, and the host builds one more for its compatibility query). The folders are made
// once, below the temporary folder, and kept for later runs.

#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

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

    // A home folder whose user preset folder holds `count` presets, each of its own name.
    juce::File homeWithPresets (int count)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("brenvale-bench-libraries")
                              .getChildFile ("presets-" + juce::String (count));
        const auto complete = home.getChildFile ("complete");
        if (complete.existsAsFile())
            return home;

        home.deleteRecursively();
        const auto folder = home.getChildFile ("Music").getChildFile ("Quillmoor").getChildFile ("Brenvale Synth");
        folder.createDirectory();
        const auto text = presetTemplate();
        for (int i = 0; i < count; ++i)
        {
            // Sub-folders of 1,000, as a large library is kept.
            const auto name = "Library " + juce::String (i).paddedLeft ('0', 5);
            const auto file = folder.getChildFile ("set " + juce::String (i / 1000)).getChildFile (name + ".xml");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text.replace ("@NAME@", name));
        }
        complete.create();
        return home;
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

    void instanceWithUserPresets (benchmark::State& state)
    {
        const ScopedHome home (homeWithPresets ((int) state.range (0)));
        size_t listed = 0;
        for (auto _ : state)
        {
            auto processor = std::make_unique<PlainSynthAudioProcessor>();
            listed = processor->presetManager.getAllPresets().size();
            benchmark::DoNotOptimize (processor.get());
        }
        state.counters["listed"] = (double) listed;
    }
}

BENCHMARK (instanceWithUserPresets)->Arg (0)->Arg (5000)->Arg (50000)->Unit (benchmark::kMillisecond)->UseRealTime();
