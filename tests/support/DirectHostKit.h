#pragma once

// Building blocks of the tests that drive the bundle through DirectVst3Host: an instance set up
// as a host sets it up, the checks that what came out is sound, and a wait with an upper bound.
#include "engine/ParamDefinition.h"
#include "tools/DirectVst3Host.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace direct
{
constexpr double sampleRate = 48000.0;

// Loaded, set up for `maxBlock` samples at 48 kHz, active and processing.
inline void start (DirectVst3Host& host, Steinberg::int32 maxBlock = 512)
{
    std::string error;
    ASSERT_TRUE (host.load (BRENVALE_VST3_PATH, error)) << error;
    ASSERT_EQ (host.setupProcessing (sampleRate, maxBlock), Steinberg::kResultOk);
    ASSERT_EQ (host.setActive (true), Steinberg::kResultOk);
    ASSERT_EQ (host.setProcessing (true), Steinberg::kResultOk);
}

// Every sample finite and within the output clip.
inline bool finiteAndClipped (const std::vector<float>& samples)
{
    for (const auto s : samples)
        if (! std::isfinite (s) || std::abs (s) > 1.0f)
            return false;
    return true;
}

inline double rms (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, samples.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// A note sung for 0.3 s (at the rate the instance was set up for) in blocks of `block` samples:
// finite, clipped and heard.
inline void expectSinging (DirectVst3Host& host, Steinberg::int32 block = 512, double rate = sampleRate)
{
    const auto total = (int) (0.3 * rate);
    double sumOfSquares = 0.0;

    for (int done = 0; done < total; done += block)
    {
        Vst3EventList events;
        if (done == 0)
            events.noteOn (0, 57, 0.8f);

        ASSERT_EQ (host.process (block, nullptr, &events), Steinberg::kResultOk);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (finiteAndClipped (host.output (ch))) << "block at " << done;

        sumOfSquares += std::pow (rms (host.output (0)), 2.0) * block;
    }

    Vst3EventList release;
    release.noteOff (0, 57);
    host.process (block, nullptr, &release);

    EXPECT_GT (std::sqrt (sumOfSquares / total), 1.0e-3);
}

// The value (in its own units) the state saved for the parameter with our id `id`: what the
// processor holds, whatever the controller shows.
inline std::optional<double> savedValue (const std::vector<char>& state, const char* id)
{
    const std::string bytes (state.begin(), state.end());
    const auto xmlStart = bytes.find ("<?xml");
    if (xmlStart == std::string::npos)
        return std::nullopt;

    const auto document = juce::parseXML (juce::String::fromUTF8 (bytes.c_str() + xmlStart));
    if (document == nullptr)
        return std::nullopt;

    for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id && param->hasAttribute ("value"))
            return param->getDoubleAttribute ("value");

    return std::nullopt;
}

// Waits until `done` holds (checked whenever `changed` is notified under `lock`), at most `limit`.
inline bool waitFor (std::mutex& lock, std::condition_variable& changed, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds (20))
{
    std::unique_lock<std::mutex> hold (lock);
    return changed.wait_for (hold, limit, done);
}
}
