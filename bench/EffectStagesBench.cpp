#include "engine/ChoirRoomEffect.h"
#include "engine/DelayChorusReverbFx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The two effect stages alone at 48 kHz in 512-sample blocks: all three choir voices
// with "tune" 5 (a fifth up), and the delay/chorus/reverb with shimmer. "realtime" is
// seconds of audio processed per second of CPU time.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One second of a sung-vowel stand-in (a 220 Hz tone with odd partials), replayed.
class VoiceSource
{
public:
    VoiceSource() : samples ((size_t) sampleRate)
    {
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / sampleRate;
            samples[i] = (float) (0.3 * std::sin (phase) + 0.1 * std::sin (3.0 * phase) + 0.05 * std::sin (7.0 * phase));
        }
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        if (position + blockSize > samples.size())
            position = 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, samples.data() + position, blockSize);
        position += blockSize;
    }

private:
    std::vector<float> samples;
    size_t position = 0;
};

void reportRealTime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

// Choir Room: all three voices with "tune" 5. Delay/chorus/reverb: with shimmer.
void runStages (benchmark::State& state, bool withChoir, bool withFx)
{
    ChoirRoomEffect choir;
    choir.prepare (sampleRate, blockSize);
    DelayChorusReverbFx fx;
    fx.prepare ((float) sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    VoiceSource source;

    for (auto _ : state)
    {
        source.fill (buffer);
        if (withChoir)
            choir.processBlock (buffer, 1.0f, 1.0f, 1.0f, 0.6f, 5.0f, 0.8f);
        if (withFx)
            fx.process (buffer, 0.5f, 0.6f, 0.4f, 0.7f, 0.5f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state);
}

BENCHMARK_CAPTURE (runStages, ChoirRoomAllVoicesFifth, true, false);
BENCHMARK_CAPTURE (runStages, DelayChorusReverbShimmer, false, true);
BENCHMARK_CAPTURE (runStages, BothEffectStages, true, true);
}
