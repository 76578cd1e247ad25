// When the editor's windows are set up, JUCE asks gsettings (and dconf, where there is one) for
// the scale factor and the theme, and waits 200 ms for each answer. A query that takes longer
// must be stopped and waited for: left to itself it ends as a zombie child of the host. A
// stopped query that does not end (stuck in the kernel) must not hold the host's UI thread.
#include "tests/embedding/EmbeddingKit.h"
#include "tests/support/Watchdog.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace embedding;

namespace
{
struct Children
{
    int running = 0, zombies = 0;
};

// The children of this process, from /proc.
Children childrenOfThisProcess()
{
    Children found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        std::ifstream stat (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
        std::string text;
        if (! std::getline (stat, text))
            continue;
        // pid (name) state ppid ...: the name may hold blanks and brackets.
        const auto end = text.rfind (')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest (text.substr (end + 1));
        char state = 0;
        long parent = 0;
        if (rest >> state >> parent && parent == (long) getpid())
            ++(state == 'Z' ? found.zombies : found.running);
    }
    return found;
}

// gsettings reads the compiled schemas of GSETTINGS_SCHEMA_DIR first. Where that file is a pipe
// no one writes to, every query waits there: a query that takes as long as the test wants.
class SlowSettingsQueries : public EmbeddingTest
{
protected:
    juce::TemporaryFile folder;
    juce::File schemas;

    void SetUp() override
    {
        if (! juce::File ("/usr/bin/gsettings").existsAsFile())
            GTEST_SKIP() << "no /usr/bin/gsettings: JUCE asks it nothing";

        ASSERT_TRUE (folder.getFile().createDirectory());
        schemas = folder.getFile().getChildFile ("gschemas.compiled");
        ASSERT_EQ (mkfifo (schemas.getFullPathName().toRawUTF8(), 0600), 0);
        setenv ("GSETTINGS_SCHEMA_DIR", folder.getFile().getFullPathName().toRawUTF8(), 1);
        ASSERT_NO_FATAL_FAILURE (open (1));
    }

    void TearDown() override
    {
        EmbeddingTest::TearDown();
        releaseWaitingQueries();
        unsetenv ("GSETTINGS_SCHEMA_DIR");
        folder.getFile().deleteRecursively();
    }

    // Lets every query that still waits at the pipe go on: it finds no schemas and ends.
    void releaseWaitingQueries()
    {
        if (schemas == juce::File())
            return;
        for (int fd; (fd = ::open (schemas.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)) >= 0;)
        {
            ::close (fd);
            usleep (20000);
        }
    }
};

// Keeps the ends of the children this thread starts from this process, as the kernel keeps a
// killed child that is stuck in I/O it cannot interrupt: a tracer process follows this thread's
// forks (ptrace) and lets every child run, but never collects a child's end. Until then a
// killed child cannot be waited for by this process: to it, the child is still running. The
// tracer is ended by release(), which hands every ended child to this process.
class ChildEndsHeldBack
{
public:
    ChildEndsHeldBack()
    {
        const auto thread = (pid_t) gettid();
        prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY);
        int ready[2] {}, stop[2] {};
        if (pipe (ready) != 0 || pipe (stop) != 0)
            return;

        tracer = fork();
        if (tracer == 0)
        {
            close (ready[0]);
            close (stop[1]);
            follow (thread, ready[1], stop[0]);
        }

        close (ready[1]);
        close (stop[0]);
        stopPipe = stop[1];
        char answer = 0;
        attached = tracer > 0 && read (ready[0], &answer, 1) == 1 && answer == 'y';
        close (ready[0]);
    }

    ~ChildEndsHeldBack() { release(); }

    bool holding() const noexcept { return attached; }

    void release()
    {
        if (tracer <= 0)
            return;
        close (stopPipe);
        int status = 0;
        waitpid (tracer, &status, 0);
        tracer = 0;
    }

private:
    // The tracer: lets every stop of the followed thread and of its children go on (passing
    // signals on), learns each new child from the fork's stop, and only looks at a child's end.
    [[noreturn]] static void follow (pid_t thread, int ready, int stop)
    {
        const long options = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK;
        const bool seized = ptrace (PTRACE_SEIZE, thread, nullptr, (void*) options) == 0;
        [[maybe_unused]] const auto written = write (ready, seized ? "y" : "n", 1);
        if (! seized)
            _exit (0);

        pid_t followed[256] { thread };
        int count = 1;

        for (;;)
        {
            pollfd released { stop, POLLIN, 0 };
            if (poll (&released, 1, 1) > 0)
                _exit (0); // the kernel hands every child to its parent as the tracer ends

            for (int i = 0; i < count; ++i)
            {
                const auto pid = followed[i];
                siginfo_t info {};

                if (waitid (P_PID, (id_t) pid, &info, WSTOPPED | WNOHANG | __WALL) == 0 && info.si_pid == pid)
                {
                    const int event = info.si_status >> 8;
                    const int signal = info.si_status & 0xff;
                    unsigned long child = 0;

                    if ((event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK)
                        && ptrace (PTRACE_GETEVENTMSG, pid, nullptr, &child) == 0 && count < 256)
                        followed[count++] = (pid_t) child;

                    const bool passSignal = event == 0 && signal != SIGTRAP;
                    ptrace (PTRACE_CONT, pid, nullptr, (void*) (long) (passSignal ? signal : 0));
                }

                info = {};
                if (pid != thread && waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) == 0
                    && info.si_pid == pid)
                    followed[i--] = followed[--count]; // ended: left uncollected
            }
        }
    }

    pid_t tracer = 0;
    int stopPipe = -1;
    bool attached = false;
};

class HeldSettingsQueries : public SlowSettingsQueries
{
protected:
    std::unique_ptr<ChildEndsHeldBack> heldBack;

    void SetUp() override
    {
        if (! juce::File ("/usr/bin/gsettings").existsAsFile())
            GTEST_SKIP() << "no /usr/bin/gsettings: JUCE asks it nothing";

        heldBack = std::make_unique<ChildEndsHeldBack>();
        if (! heldBack->holding())
            GTEST_SKIP() << "this process cannot be traced here (ptrace)";

        // The editor opens only once every query was answered or given up on.
        const Watchdog watchdog ("opening the editor while a stopped settings query cannot end", std::chrono::seconds (60));
        SlowSettingsQueries::SetUp();
    }

    void TearDown() override
    {
        if (heldBack != nullptr)
            heldBack->release();
        SlowSettingsQueries::TearDown();
        // The plug-in is gone, and with it what it kept of its stopped queries: their ends are
        // collected here, so no other test in this process counts them.
        while (waitpid (-1, nullptr, WNOHANG) > 0)
        {
        }
    }
};
} // namespace

TEST_F (SlowSettingsQueries, AQueryPastItsTimeLeavesNoChildBehind)
{
    // The editor asked (it is open); whatever still runs of the queries is let go now, and
    // given the time to end that a query has.
    releaseWaitingQueries();
    host.pumpUntil ([] { return childrenOfThisProcess().running == 0; });

    const auto children = childrenOfThisProcess();
    EXPECT_EQ (children.running, 0) << "a query is still running";
    EXPECT_EQ (children.zombies, 0) << "a query ended and was never waited for: a zombie of the host";

    // The editor lives on: it opens again and draws.
    closeEditor (editor (0));
    ASSERT_NO_FATAL_FAILURE (openEditor (editor (0)));
}

TEST_F (HeldSettingsQueries, AStoppedQueryThatCannotEndDoesNotHoldTheHost)
{
    // The editor opened (in SetUp, under a watchdog) although the queries it stopped could not
    // be waited for, and it works on.
    closeEditor (editor (0));
    ASSERT_NO_FATAL_FAILURE (openEditor (editor (0)));
}
