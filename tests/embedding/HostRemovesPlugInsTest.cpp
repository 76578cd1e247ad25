// Removing plug-ins as Carla main does. Its own VST3 host runs the plug-ins' run-loop handlers on
// its engine's runner thread, which JUCE then takes for its message thread (and on its main
// thread now and then), and gives each plug-in's frame a run loop of its own. It removes plug-ins ("remove all", closing the project,
// quitting, or one at a time) from its main thread: once that runner has ended, or while it
// serves the other plug-ins but no longer the one removed. Each plug-in also asks for the factory
// itself and gives it a host context of its own, which Carla frees with that plug-in.
// Nothing of the plug-in may wait for a thread that no longer serves it (a hang fails through
// the watchdog), and nothing may keep a removed plug-in's host context. Carla's runner walks each
// plug-in's run loop without a lock while its main thread adds and removes plug-ins: no plug-in's
// coming or going may take a registration off the run loop of another that stays.
#include "tests/embedding/EmbeddingKit.h"
#include "tests/support/Watchdog.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace embedding;

namespace
{
// The host's calls are not thread-safe: whoever uses the host holds `lock`. The runner pumps in
// short rounds and gives way whenever another thread waits for the host.
struct SharedHost
{
    X11EmbeddingHost host;
    std::mutex lock;
    std::atomic<int> waiting { 0 };

    template <typename Function>
    auto use (Function&& f)
    {
        ++waiting;
        const std::lock_guard<std::mutex> hold (lock);
        --waiting;
        return f (host);
    }
};

// Carla's engine runner: serves the run loop on a thread of its own until it is stopped.
class Runner
{
public:
    explicit Runner (SharedHost& h) : shared (h), thread ([this] { run(); }) {}
    ~Runner() { stop(); }

    void stop()
    {
        going = false;
        if (thread.joinable())
            thread.join();
    }

    // Whether the runner called the plug-ins' handlers (again) within a generous time: JUCE's
    // timers post messages all the time while an editor is open.
    bool callsHandlers()
    {
        const auto before = shared.use ([] (auto& host) { return host.handlerCalls(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (std::chrono::steady_clock::now() < end)
        {
            if (shared.use ([] (auto& host) { return host.handlerCalls(); }) > before + 2)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

private:
    void run()
    {
        while (going)
        {
            {
                const std::lock_guard<std::mutex> hold (shared.lock);
                shared.host.pump (std::chrono::milliseconds (5));
            }
            while (shared.waiting > 0 && going)
                std::this_thread::yield();
        }
    }

    SharedHost& shared;
    std::atomic<bool> going { true };
    std::thread thread;
};

class HostRemovesPlugIns : public ::testing::Test
{
protected:
    SharedHost shared;
    std::vector<std::unique_ptr<Instance>> instances;

    void SetUp() override
    {
        X11EmbeddingHost::Manners carlaMain;
        carlaMain.runLoopPerWindow = true;
        shared.host.setManners (carlaMain);
    }

    // What a failed test left open.
    void TearDown() override
    {
        shared.host.detach();
        for (auto& i : instances)
        {
            i->view = nullptr;
            i->plugin.unload();
        }
    }

    // Loads `count` instances as Carla main does and shows each one's editor, all on this thread;
    // call under ASSERT_NO_FATAL_FAILURE.
    void open (size_t count)
    {
        auto& host = shared.host;
        ASSERT_TRUE (host.isOpen()) << "no X display";
        host.movePointerOverMainWindow();
        for (size_t n = 0; n < count; ++n)
        {
            auto& i = *instances.emplace_back (std::make_unique<Instance>());
            i.plugin.setOwnFactory (true);
            std::string error;
            ASSERT_TRUE (i.plugin.load (BRENVALE_VST3_PATH, error)) << error;
            i.view = i.plugin.createView();
            ASSERT_NE (i.view, nullptr);
            const auto taken = host.registrationsTakenFromOpenWindows();
            ASSERT_TRUE (host.attach (*i.view, error)) << error;
            EXPECT_EQ (host.registrationsTakenFromOpenWindows(), taken) << "opening editor " << n << " took registrations off another's run loop";
            i.window = windowsOpened++;
            ASSERT_TRUE (host.pumpUntil ([&] { return host.pixelAt (helpBox.x * editorScale, helpBox.y * editorScale, i.window) != 0; }))
                << "editor " << n << " never drew";
        }
    }

    // What Carla does to remove one plug-in, from this thread: runs the run loop's handlers itself
    // once more, drops what was registered through the plug-in's run loop, then (not holding the
    // host: the runner, if it still runs, may be in a handler meanwhile) takes the frame away,
    // calls removed(), releases the view, disconnects, terminates and releases both halves and
    // the plug-in's factory; its window goes last.
    void remove (size_t n)
    {
        SCOPED_TRACE ("removing instance " + std::to_string (n));
        auto& i = *instances[n];
        const auto taken = shared.use ([] (auto& host) { return host.registrationsTakenFromOpenWindows(); });
        auto view = shared.use ([&] (auto& host)
        {
            host.pump (std::chrono::milliseconds (0));
            return host.takeView (i.window);
        });
        if (view != nullptr)
        {
            view->setFrame (nullptr);
            view->removed();
        }
        view = nullptr;
        i.view = nullptr;
        i.plugin.unload();
        shared.use ([&] (auto& host) { host.detach (i.window); return 0; });
        EXPECT_EQ (i.plugin.hostContextReferencesHeld(), 0u) << "the plug-in kept the host context of a plug-in it let go";
        EXPECT_EQ (shared.use ([] (auto& host) { return host.registrationsTakenFromOpenWindows(); }), taken)
            << "removing it took registrations off the run loop of a plug-in that stays";
    }

private:
    size_t windowsOpened = 0; // the host numbers its windows in the order they opened
};
} // namespace

// Two editors shown with the run loop served by the runner; the runner ends (the engine stops on
// closing the project or quitting); then every plug-in is removed from this thread.
TEST_F (HostRemovesPlugIns, AfterTheThreadThatRanTheirHandlersEnded)
{
    ASSERT_NO_FATAL_FAILURE (open (2));
    {
        Runner runner (shared);
        ASSERT_TRUE (runner.callsHandlers()) << "the runner never ran the plug-ins' handlers";
    }

    const Watchdog watchdog ("removing two plug-ins after the thread that ran their handlers ended");
    for (size_t n = 0; n < instances.size(); ++n)
        remove (n);
}

// One at a time, in either order, while the runner goes on serving whatever is left. Four
// instances: every removal is a chance for the runner to be in the removed editor's repaint.
TEST_F (HostRemovesPlugIns, OneAtATimeWhileTheThreadServesTheOthers)
{
    const struct
    {
        const char* name;
        std::vector<size_t> order;
    } orders[] = { { "the later ones first", { 3, 2, 1, 0 } }, { "the earlier ones first", { 0, 1, 2, 3 } } };

    for (const auto& c : orders)
    {
        SCOPED_TRACE (c.name);
        instances.clear();
        ASSERT_NO_FATAL_FAILURE (open (c.order.size()));

        Runner runner (shared);
        ASSERT_TRUE (runner.callsHandlers()) << "the runner never ran the plug-ins' handlers";

        const Watchdog watchdog (std::string ("removing plug-ins one at a time, ") + c.name);
        for (size_t k = 0; k < c.order.size(); ++k)
        {
            remove (c.order[k]);
            if (k + 1 < c.order.size())
            {
                EXPECT_TRUE (runner.callsHandlers()) << "the other plug-ins' handlers no longer ran";
            }
        }
    }
}
