#include "bench/BenchProcessor.h"
#include "tests/unit/VocalTractStageAccess.h"

#include <benchmark/benchmark.h>

// The vocal tract stage alone (two waveguide steps per sample, the fricative noise and
// the per-block reshaping with the chaos modulation) at 48 kHz in 512-sample blocks.
// Argument: "Character"; 5 also runs its tongue LFO.
static void vocalTractStage (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::ScopedNoDenormals noDenormals;

    auto processor = benchprocessor::make ({ {
        { "physimouth", 1.0f }, { "fricative", 1.0f }, { "breathnoise", 0.5f }, { "tonguex", 0.3f },
        { "tonguey", 0.6f },    { "chaoson", 1.0f },   { "chaosx", 0.3f },      { "chaosy", 0.3f },
        { "chaostype", 0.5f },  { "chaosrate", 2.0f }, { "constrx", 0.6f },     { "varirate", 4.0f },
        { "modeconstrs", (float) state.range (0) },
    } });
    auto& p = *processor;
    p.prepareToPlay (sampleRate, blockSize);

    // A 110 Hz pulse train with breath noise, as the voices would give.
    juce::AudioBuffer<float> source (2, blockSize), work (2, blockSize);
    juce::Random random (1);
    for (int i = 0; i < blockSize; ++i)
    {
        source.setSample (0, i, i % 436 == 0 ? 0.5f : -0.5f / 436.0f);
        source.setSample (1, i, 0.1f * (random.nextFloat() - 0.5f));
    }

    for (auto _ : state)
    {
        work.makeCopyOf (source, true);
        VocalTractStageAccess::apply (p, work);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (vocalTractStage)->Arg (0)->Arg (5)->UseRealTime()->Unit (benchmark::kMicrosecond);
