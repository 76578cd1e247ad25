#include "presets/panels/FolderRevealer.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace quillmoor
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Starts the program through a child that exits at once, so the program itself belongs to
// init and is never left as a zombie of the host, however long it runs. Returns whether the
// program was started: its exec failure comes back through a pipe that a successful exec closes.
bool startDetached (const juce::StringArray& arguments)
{
    std::vector<std::string> strings;
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int execFailed[2];
    if (pipe2 (execFailed, O_CLOEXEC) != 0)
        return false;
    const int devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);

    // Between fork and exec only async-signal-safe calls: the host has other threads.
    const pid_t child = fork();
    if (child == 0)
    {
        const pid_t launcher = fork();
        if (launcher != 0)
            _exit (launcher > 0 ? 0 : 1); // the launcher's parent is gone before the launcher ends

        setsid();
        if (devNull >= 0)
            for (int fd = 0; fd <= 2; ++fd)
                dup2 (devNull, fd);
        execvp (argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const auto written = write (execFailed[1], &error, sizeof (error));
        _exit (127);
    }

    close (execFailed[1]);
    if (devNull >= 0)
        close (devNull);

    bool started = false;
    if (child > 0)
    {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}

        int error = 0;
        ssize_t got;
        while ((got = read (execFailed[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
        // A second fork that failed leaves no launcher and nothing in the pipe: the child's
        // status tells.
        started = got == 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    close (execFailed[0]);
    return started;
}
} // namespace
#endif

bool FolderRevealer::reveal (const juce::File& target)
{
    const auto folder = target.isDirectory() ? target : target.getParentDirectory();
    if (! folder.isDirectory())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    return startDetached ({ launcherProgram, folder.getFullPathName() });
   #else
    target.revealToUser();
    return true;
   #endif
}
} // namespace quillmoor
