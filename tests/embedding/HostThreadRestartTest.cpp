// Once a host has attached its run loop to an editor view (as Ardour does when it shows one), JUCE
// takes the host's UI thread for its message thread. What the plug-in announces from inside a host
// call on that thread must still wait until the call has returned: the host may hold a lock
// around the call that its restartComponent takes too (Ardour 7.3 does around its state calls).
// Driven through a fixture plug-in whose latency follows its sample rate, so that activating it
// at a new rate makes JUCE's wrapper announce a latency change.
#include "tools/DirectVst3Host.h"
#include "tools/X11EmbeddingHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

TEST (HostThreadRestart, AnnouncementsComeAfterTheHostsCallReturns)
{
    DirectVst3Host plugin;
    X11EmbeddingHost host;
    ASSERT_TRUE (host.isOpen()) << "no X display";

    const auto hostThread = std::this_thread::get_id();
    std::atomic<bool> inHostCall { false };
    std::mutex lock;
    std::vector<int32> announced;
    int callsInsideHostCall = 0;

    plugin.componentHandler().onRestartComponent = [&] (int32 flags)
    {
        const std::lock_guard<std::mutex> hold (lock);
        announced.push_back (flags);
        if (inHostCall && std::this_thread::get_id() == hostThread)
            ++callsInsideHostCall;
    };
    const auto wasAnnounced = [&] (int32 flag)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return std::any_of (announced.begin(), announced.end(), [flag] (int32 f) { return (f & flag) != 0; });
    };

    std::string error;
    ASSERT_TRUE (plugin.load (BRENVALE_FIXTURE_VST3_PATH, error)) << error;
    ASSERT_EQ (plugin.setupProcessing (48000.0, 512), kResultOk);
    ASSERT_EQ (plugin.setActive (true), kResultOk);
    const auto state = plugin.getState();

    auto view = plugin.createView();
    ASSERT_NE (view, nullptr);
    ASSERT_TRUE (host.attach (*view, error)) << error;
    // What loading and the first activation announce (the restored values and the new latency)
    // has been made, on whichever thread, before the calls under test.
    ASSERT_TRUE (host.pumpUntil ([&] { return wasAnnounced (Vst::kParamValuesChanged) && wasAnnounced (Vst::kLatencyChanged); }))
        << "loading and the first activation were never announced";
    {
        const std::lock_guard<std::mutex> hold (lock);
        announced.clear();
    }

    const std::vector<std::pair<std::string, std::function<void()>>> calls {
        { "restore of the controller's state", [&] { plugin.setControllerState (state); } },
        { "activation at a new rate", [&]
          {
              plugin.setActive (false);
              plugin.setupProcessing (44100.0, 512);
              plugin.setActive (true);
          } },
    };
    for (const auto& [name, call] : calls)
    {
        inHostCall = true;
        call();
        inHostCall = false;
        const std::lock_guard<std::mutex> hold (lock);
        EXPECT_EQ (callsInsideHostCall, 0) << name << ": the plug-in called the host back before its call returned";
        callsInsideHostCall = 0;
    }

    EXPECT_TRUE (host.pumpUntil ([&] { return wasAnnounced (Vst::kParamValuesChanged) && wasAnnounced (Vst::kLatencyChanged); }))
        << "the restored values and the new latency were not both announced afterwards";

    host.detach();
    view = nullptr;
    plugin.unload();
}
