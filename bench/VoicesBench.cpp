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

    // The vocal tract on, its shape moved every block by the chaos modulation and the
    // tongue LFO of "Character" 5; no breath noise, so that the difference to tenVoices
    // is the tract's cost.
    const Settings tractSettings = {
        { "physimouth", 1.0f }, { "tonguex", 0.4f },   { "tonguey", 0.5f },      { "chaoson", 1.0f },
        { "chaosx", 0.3f },     { "chaosy", 0.3f },    { "chaostype", 0.5f },    { "chaosrate", 2.0f },
        { "modeconstrs", 5.0f }, { "constrx", 0.6f },  { "varirate", 4.0f },
    };

    void tenVoicesWithTract (benchmark::State& state) { renderVoices (state, 10, tractSettings); }

    // Everything that costs: the tract with breath and fricative noise, all three choir
    // voices with "tune" 5 (a fifth up) and the delay/chorus/reverb with shimmer.
    void fullPatch (benchmark::State& state)
    {
        renderVoices (state, 10, tractSettings,
                      { { "breathnoise", 0.3f }, { "fricative", 0.7f }, { "choiron2", 1.0f }, { "choiron3", 1.0f },
                        { "choiron4", 1.0f }, { "tunings", 5.0f }, { "spread", 0.8f }, { "wetmix", 0.8f },
                        { "fxon", 1.0f }, { "delay", 0.5f }, { "regen", 0.6f }, { "mod", 0.4f },
                        { "shimmer", 0.6f }, { "mix", 0.5f } });
    }
}

BENCHMARK (oneVoice)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesFormantAndBlend)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesWithBreath)->Unit (benchmark::kMillisecond);
BENCHMARK (tenVoicesWithTract)->Unit (benchmark::kMillisecond);
BENCHMARK (fullPatch)->Unit (benchmark::kMillisecond);
