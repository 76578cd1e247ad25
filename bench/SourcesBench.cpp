// Sound sources of one voice, each run for one second of 48 kHz audio per iteration.
// The "realtime" counter is seconds of audio rendered per second of wall time.

#include "engine/GlottisOscillator.h"
#include "engine/MultiPulseOscillator.h"
#include "engine/NoiseGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
    // Each of the three sources is set up once and then asked for 48,000 samples per iteration,
    // one call per sample. Each sample goes through DoNotOptimize so that the calls are kept.
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerIteration = 48000;

    void reportRealtime (benchmark::State& state)
    {
        // kIsRate divides the seconds of audio rendered by the elapsed time: 100 iterations (100 s
        // of audio) in 0.5 s report 200.
        state.counters["realtime"] = benchmark::Counter (
            (double) state.iterations() * samplesPerIteration / sampleRate, benchmark::Counter::kIsRate);
    }

    void glottis (benchmark::State& state)
    {
        GlottisOscillator g;
        g.targetFrequency = 220.0f;
        g.prepare (sampleRate);
        g.touched = true;
        g.vibratoAmount = 0.3f;
        g.wanderAmount = 0.5f;
        float aspiration = 0.1f;
        for (auto _ : state)
            for (int i = 0; i < samplesPerIteration; ++i)
            {
                // Flipping the sign each sample alternates the argument between 0.1 and -0.1, so
                // the calls do not all get one constant.
                aspiration = -aspiration;
                benchmark::DoNotOptimize (g.getNextSample (aspiration));
            }
        reportRealtime (state);
    }

    void multiPulse (benchmark::State& state)
    {
        MultiPulseOscillator m;
        m.prepare (8, sampleRate);
        m.octaveFactor = 0.5;
        m.restartPulses = true;
        m.rampAmplitude = 1.0f;
        m.depth = 0.9;
        m.thresholdRatio = 0.33;
        for (auto _ : state)
            for (int i = 0; i < samplesPerIteration; ++i)
                benchmark::DoNotOptimize (m.getNextSample (440.0));
        reportRealtime (state);
    }

    void breathNoise (benchmark::State& state)
    {
        NoiseGenerator n;
        n.prepare (sampleRate);
        n.colour = NoiseGenerator::pink;
        for (auto _ : state)
            for (int i = 0; i < samplesPerIteration; ++i)
                benchmark::DoNotOptimize (n.getNextSample (440.0f));
        reportRealtime (state);
    }
}

// One iteration renders a second of audio, so milliseconds per iteration read directly as cost per
// audio second.
BENCHMARK (glottis)->Unit (benchmark::kMillisecond);
BENCHMARK (multiPulse)->Unit (benchmark::kMillisecond);
BENCHMARK (breathNoise)->Unit (benchmark::kMillisecond);
