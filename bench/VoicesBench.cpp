// Held notes rendered through the processor at 48 kHz in 512-sample blocks, one second
// of audio per iteration. The "realtime" counter is seconds of audio rendered per
// second of wall time.

#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerIteration = 94; // about one second

    // The processor scans and creates preset folders below HOME: keep them out of the
    // user's own.
    void useScratchHome()
    {
        static const auto home = []
        {
            auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brenvale-bench-home");
            dir.createDirectory();
            setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
            return dir;
        }();
        juce::ignoreUnused (home);
    }

    void set (PlainSynthAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameterState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    void renderVoices (benchmark::State& state, int notes, std::initializer_list<std::pair<const char*, float>> settings)
    {
        useScratchHome();
        static juce::ScopedJuceInitialiser_GUI juceInit;

        auto p = std::make_unique<PlainSynthAudioProcessor>();
        for (const auto& def : paramDefinitions)
            set (*p, def.id, (float) def.defaultValue);
        for (const auto& [id, value] : { std::pair { "physimouth", 0.0f }, { "voices", 10.0f }, { "sustain1", 1.0f } })
            set (*p, id, value);
        for (const auto& [id, value] : settings)
            set (*p, id, value);
        p->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < notes; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);
        for (int b = 0; b < 10; ++b)
        {
            p->processBlock (buffer, midi);
            midi.clear();
        }

        for (auto _ : state)
            for (int b = 0; b < blocksPerIteration; ++b)
            {
                p->processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }

        state.counters["realtime"] = benchmark::Counter (
            (double) state.iterations() * blocksPerIteration * blockSize / sampleRate, benchmark::Counter::kIsRate);
    }

    void oneVoice (benchmark::State& state) { renderVoices (state, 1, {}); }
    void tenVoices (benchmark::State& state) { renderVoices (state, 10, {}); }
    void tenVoicesFormantAndBlend (benchmark::State& state)
    {
        renderVoices (state, 10, { { "bpfilter1", 0.5f }, { "blend1", 1.0f } });
    }
    // Breath noise on: the aspiration path of the glottal source runs too.
    void tenVoicesWithBreath (benchmark::State& state) { renderVoices (state, 10, { { "breathnoise", 0.5f } }); }
}

BENCHMARK (oneVoice)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesFormantAndBlend)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesWithBreath)->Unit (benchmark::kMillisecond);
