// A host that holds a lock of its own around its calls into the plug-in, and takes the same lock
// in its restartComponent: Ardour 7.3 loads its presets this way. A plug-in that calls back into
// the host from inside such a call, on the host's thread, waits for that lock for good. Driven
// through DirectVst3Host, which makes the calls as that host does.
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
// Mutual exclusion that a waiter gives up on after a while, also when the waiter is the holder:
// a regression then fails the test instead of hanging the suite.
class HostLock
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> hold (m);
        freed.wait (hold, [this] { return ! held; });
        held = true;
    }

    bool tryLockFor (std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> hold (m);
        if (! freed.wait_for (hold, limit, [this] { return ! held; }))
            return false;
        held = true;
        return true;
    }

    void unlock()
    {
        {
            const std::lock_guard<std::mutex> hold (m);
            held = false;
        }
        freed.notify_all();
    }

private:
    std::mutex m;
    std::condition_variable freed;
    bool held = false;
};

class LockedRestore : public ::testing::Test
{
protected:
    struct Restart
    {
        int32 flags;
        Vst::ParamValue watchedValue; // what the host reads for the watched parameter when told
    };

    DirectVst3Host host;
    HostLock hostLock;
    Vst::ParamID watched = 0;

    std::mutex recordLock;
    std::condition_variable recorded;
    std::vector<Restart> restarts;
    int lockTimeouts = 0;
    int callsInsideHostCall = 0;

    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> inHostCall { false };

    void SetUp() override
    {
        auto& handler = host.componentHandler();
        handler.onRestartComponent = [this] (int32 flags)
        {
            noteCall();
            // Ardour's restartComponent takes the lock it holds around its state calls.
            if (! hostLock.tryLockFor (3s))
            {
                const std::lock_guard<std::mutex> hold (recordLock);
                ++lockTimeouts;
                return;
            }

            const auto value = host.getParamNormalized (watched);
            hostLock.unlock();

            {
                const std::lock_guard<std::mutex> hold (recordLock);
                restarts.push_back ({ flags, value });
            }
            recorded.notify_all();
        };
        handler.onBeginEdit = [this] (Vst::ParamID) { noteCall(); };
        handler.onPerformEdit = [this] (Vst::ParamID, Vst::ParamValue) { noteCall(); };
        handler.onEndEdit = [this] (Vst::ParamID) { noteCall(); };

        ASSERT_NO_FATAL_FAILURE (direct::start (host));
        const auto id = host.findParameter ("pw1");
        ASSERT_TRUE (id.has_value());
        watched = *id;

        // Loading gave the controller the component's state, which is announced: wait for it
        // so that it cannot be taken for a later announcement.
        ASSERT_TRUE (direct::waitFor (recordLock, recorded, [this] { return ! restarts.empty() || lockTimeouts > 0; }));
        const std::lock_guard<std::mutex> hold (recordLock);
        restarts.clear();
    }

    // The handler's hooks use this fixture: the instance goes first.
    void TearDown() override { host.unload(); }

    // A handler call made on the host's thread while one of its calls is still running.
    void noteCall()
    {
        if (inHostCall && std::this_thread::get_id() == hostThread)
        {
            const std::lock_guard<std::mutex> hold (recordLock);
            ++callsInsideHostCall;
        }
    }

    // `call` made the way that host makes it: under its lock.
    void underHostLock (const std::function<void()>& call)
    {
        hostLock.lock();
        inHostCall = true;
        call();
        inHostCall = false;
        hostLock.unlock();
    }

    // A state whose watched value is `value`; the instance is left as it was.
    std::vector<char> stateWithWatchedAt (Vst::ParamValue value)
    {
        const auto before = host.getParamNormalized (watched);
        host.setParamNormalized (watched, value);
        auto state = host.getState();
        host.setParamNormalized (watched, before);
        return state;
    }
};
}

TEST_F (LockedRestore, PresetLoadReturnsAndTheHostIsToldAfterwards)
{
    const auto before = host.getParamNormalized (watched);
    const auto loaded = before < 0.5 ? 0.8 : 0.2;
    const auto preset = stateWithWatchedAt (loaded);

    // Returns: the lock the host holds is not needed to answer.
    underHostLock ([&]
    {
        EXPECT_EQ (host.setState (preset), kResultOk);
        host.setControllerState (preset);
    });

    EXPECT_NEAR (host.getParamNormalized (watched), loaded, 1.0e-6) << "the controller holds the loaded value at once";

    // Told once the plug-in's message thread ran, with the new value there to read.
    EXPECT_TRUE (direct::waitFor (recordLock, recorded, [&]
    {
        for (const auto& r : restarts)
            if ((r.flags & Vst::kParamValuesChanged) != 0 && std::abs (r.watchedValue - loaded) < 1.0e-6)
                return true;
        return false;
    })) << "no parameter-change announcement after the load";

    const std::lock_guard<std::mutex> hold (recordLock);
    EXPECT_EQ (lockTimeouts, 0) << "restartComponent waited for the lock the host held around its own call";
    EXPECT_EQ (callsInsideHostCall, 0);
}

// Every other host call that may change what the controller shows, made under the same lock:
// none calls back into the host before it returns.
TEST_F (LockedRestore, NoHostCallIsAnsweredWithACallBackOnTheHostsThread)
{
    const auto preset = stateWithWatchedAt (0.3);
    const auto midiParameter = host.midiControllerParameter (0, 7);
    ASSERT_TRUE (midiParameter.has_value());
    const auto bypass = host.bypassParameter();
    ASSERT_TRUE (bypass.has_value());

    const std::vector<std::pair<std::string, std::function<void()>>> calls {
        { "component setState", [&] { host.setState (preset); } },
        { "controller setComponentState", [&] { host.setControllerState (preset); } },
        { "setParamNormalized", [&] { host.setParamNormalized (watched, 0.7); } },
        { "setParamNormalized of a MIDI controller", [&] { host.setParamNormalized (*midiParameter, 0.4); } },
        { "setParamNormalized of the bypass", [&] { host.setParamNormalized (*bypass, 1.0); host.setParamNormalized (*bypass, 0.0); } },
        { "new processing set-up", [&]
          {
              host.setProcessing (false);
              host.setActive (false);
              host.setupProcessing (44100.0, 256);
              host.setActive (true);
              host.setProcessing (true);
          } },
    };

    for (const auto& [name, call] : calls)
    {
        underHostLock (call);
        const std::lock_guard<std::mutex> hold (recordLock);
        EXPECT_EQ (lockTimeouts, 0) << name;
        EXPECT_EQ (callsInsideHostCall, 0) << name;
        lockTimeouts = callsInsideHostCall = 0;
    }

    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host, 256));
}
