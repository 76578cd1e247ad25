// With DISPLAY unset (a headless render, a script, a server) the plug-in connects to no X server:
// JUCE's fallback, display ":0", is on a shared machine another user's, and a host died with it.
// The instance runs in a process of its own, in a private mount and network namespace (which
// needs root; the test is skipped otherwise) where display :0 is a listening socket of the
// test's own, at its path and at the abstract name Xlib tries first. Nothing may connect to it.
// The instance still loads, sings, saves and restores, and answers a host that asks for its
// editor with no view.
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Steinberg;

namespace
{
constexpr const char* namespaceMarker = "BRENVALE_NO_DISPLAY_NAMESPACE";
constexpr int noNamespaceHere = 77;

// Display :0 of the namespace: accepts every connection at /tmp/.X11-unix/X0 and at its abstract
// name, counts it and closes it at once (so a client's XOpenDisplay fails instead of waiting).
class DisplayZero
{
public:
    DisplayZero()
    {
        listeners[0] = listenAt (false);
        listeners[1] = listenAt (true);
        if (pipe (stopPipe) == 0)
            server = std::thread ([this] { serve(); });
    }

    ~DisplayZero()
    {
        stop();
        for (const auto fd : listeners)
            if (fd >= 0)
                close (fd);
    }

    bool listening() const { return listeners[0] >= 0 && listeners[1] >= 0 && server.joinable(); }

    // Every connection made so far, also those still waiting to be accepted.
    int connections()
    {
        stop();
        for (const auto fd : listeners)
            acceptAll (fd);
        return count;
    }

private:
    static int listenAt (bool abstractName)
    {
        const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const char path[] = "/tmp/.X11-unix/X0";
        std::memcpy (address.sun_path + (abstractName ? 1 : 0), path, sizeof (path) - 1);
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + (abstractName ? 1 : 0) + sizeof (path) - 1);

        if (fd < 0 || bind (fd, reinterpret_cast<sockaddr*> (&address), length) != 0 || listen (fd, 16) != 0)
        {
            if (fd >= 0)
                close (fd);
            return -1;
        }
        return fd;
    }

    void acceptAll (int listener)
    {
        for (int client; listener >= 0 && (client = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
        {
            close (client);
            ++count;
        }
    }

    void serve()
    {
        for (;;)
        {
            pollfd fds[] = { { stopPipe[0], POLLIN, 0 }, { listeners[0], POLLIN, 0 }, { listeners[1], POLLIN, 0 } };
            if (poll (fds, 3, -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents != 0)
                return;
            for (const auto fd : listeners)
                acceptAll (fd);
        }
    }

    void stop()
    {
        if (server.joinable())
        {
            [[maybe_unused]] const auto written = write (stopPipe[1], "x", 1);
            server.join();
            close (stopPipe[0]);
            close (stopPipe[1]);
        }
    }

    int listeners[2] { -1, -1 };
    int stopPipe[2] { -1, -1 };
    std::atomic<int> count { 0 };
    std::thread server;
};
} // namespace

// Runs NoDisplay.InstanceInItsNamespace in a new process, in a mount and network namespace of its
// own with a fresh folder of X sockets, with DISPLAY unset.
TEST (NoDisplay, HeadlessInstanceConnectsToNoXServer)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount and network namespace needs root";

    char exe[4096] {};
    ASSERT_GT (readlink ("/proc/self/exe", exe, sizeof (exe) - 1), 0);

    std::vector<std::string> environment;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "DISPLAY=", 8) != 0 && std::strncmp (*e, "GTEST_", 6) != 0)
            environment.emplace_back (*e);
    environment.push_back (std::string (namespaceMarker) + "=1");

    std::string filter = "--gtest_filter=NoDisplay.InstanceInItsNamespace";
    std::vector<char*> argv { exe, filter.data(), nullptr };
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Display :0's socket paths exist only in the namespace: a fresh folder of X sockets hides
        // the machine's (X servers make that folder when it is missing, and so does this). The
        // rest of /tmp stays visible: the test program and its bundle may be built there.
        if (unshare (CLONE_NEWNS | CLONE_NEWNET) != 0
            || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || (mkdir ("/tmp/.X11-unix", 01777) != 0 && errno != EEXIST)
            || mount ("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
            _exit (noNamespaceHere);

        execve (exe, argv.data(), envp.data());
        _exit (127);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);

    if (WIFEXITED (status) && WEXITSTATUS (status) == noNamespaceHere)
        GTEST_SKIP() << "no private mount and network namespace here";

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << "the headless instance failed (see its output above): "
        << (WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status))
                                 : "exit status " + std::to_string (WEXITSTATUS (status)));
}

// The instance's part, run by the test above only.
TEST (NoDisplay, InstanceInItsNamespace)
{
    if (std::getenv (namespaceMarker) == nullptr)
        GTEST_SKIP() << "run by NoDisplay.HeadlessInstanceConnectsToNoXServer in a namespace of its own";

    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr);
    DisplayZero displayZero;
    ASSERT_TRUE (displayZero.listening());

    {
        DirectVst3Host host;
        ASSERT_NO_FATAL_FAILURE (direct::start (host));
        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));

        // Saved with pw1 moved, restored into a second instance.
        const auto pw1 = host.findParameter ("pw1");
        ASSERT_TRUE (pw1.has_value());
        Vst3ParameterChanges changes;
        changes.add (*pw1, 0.3, 0);
        ASSERT_EQ (host.process (512, &changes), kResultOk);
        const auto state = host.getState();
        ASSERT_NEAR (direct::savedValue (state, "pw1").value_or (-1.0), 0.3, 1.0e-6);

        DirectVst3Host restored;
        ASSERT_NO_FATAL_FAILURE (direct::start (restored));
        ASSERT_EQ (restored.setState (state), kResultOk);
        restored.setControllerState (state);
        EXPECT_NEAR (direct::savedValue (restored.getState(), "pw1").value_or (-1.0), 0.3, 1.0e-6);
        EXPECT_NEAR (restored.getParamNormalized (*pw1), 0.3, 1.0e-6);
        ASSERT_NO_FATAL_FAILURE (direct::expectSinging (restored));

        // No display to show an editor on: the host gets no view.
        EXPECT_EQ (host.createView(), nullptr) << "an editor view without a display";

        restored.unload();
        host.unload();
    }

    EXPECT_EQ (displayZero.connections(), 0) << "connections to display :0";
}
