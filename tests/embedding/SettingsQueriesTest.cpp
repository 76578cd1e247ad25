// When the editor's windows are set up, JUCE asks gsettings (and dconf, where there is one) for
// the scale factor and the theme, and waits 200 ms for each answer. A query that takes longer
// must be stopped and waited for: left to itself it ends as a zombie child of the host.
#include "tests/embedding/EmbeddingKit.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
