#pragma once

// Ends the test process with a message when the work in its scope has not finished within a
// generous bound. For work that could hang for ever (an open of a pipe that waits for a writer,
// a scan without end): the test then fails instead of stalling the suite. Never a measure of
// speed: the bound is far above any loaded machine's time.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog
{
public:
    explicit Watchdog (std::string work, std::chrono::seconds givenBound = std::chrono::seconds (30))
        : what (std::move (work)),
          thread ([this, bound = givenBound * sanitizerSlowdown]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, bound, [this] { return done; }))
              {
                  std::fprintf (stderr, "Watchdog: \"%s\" did not finish within %lld s\n", what.c_str(),
                                (long long) bound.count());
                  std::fflush (stderr);
                  std::_Exit (3);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

private:
    // Under a sanitizer the heavy work (rendering at the highest rates) runs several times slower,
    // and on a busy machine slower again: the bound grows as ctest's caps do in those builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int sanitizerSlowdown = 4;
#else
    static constexpr int sanitizerSlowdown = 1;
#endif

    std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;
};
