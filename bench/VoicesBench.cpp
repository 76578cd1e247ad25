// Held notes rendered through the processor at 48 kHz in 512-sample blocks, one second
// of audio per iteration. The "realtime" counter is seconds of audio rendered per
// second of one core.

#include "bench/BenchProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerIteration = 94; // about one second

    using benchprocessor::Settings;

    // "voices" 10, full sustain and the tract off, then the given settings; held notes
    // 48, 51, 54, ...
    void renderVoices (benchmark::State& state, int notes, Settings settings, Settings moreSettings = {})
    {
        auto p = benchprocessor::make ({ { { "physimouth", 0.0f }, { "voices", 10.0f }, { "sustain1", 1.0f } },
                                         settings, moreSettings });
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

    void tenVoicesWithTract (benchmark::State& state) { renderVoices (state, 10, benchprocessor::tractSettings); }

    // Everything that costs (the tract settings plus those of fullPatchSettings).
    void fullPatch (benchmark::State& state)
    {
        renderVoices (state, 10, benchprocessor::tractSettings, benchprocessor::fullPatchSettings);
    }
}

BENCHMARK (oneVoice)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesFormantAndBlend)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesWithBreath)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesWithTract)->Unit (benchmark::kMillisecond);
BENCHMARK (fullPatch)->Unit (benchmark::kMillisecond);
