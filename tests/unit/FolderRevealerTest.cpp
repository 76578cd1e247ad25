#include "presets/panels/FolderRevealer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
// A stand-in launcher that records its arguments, one per line, and nothing else.
struct FolderRevealerTest : ::testing::Test
{
    juce::File root, log, launcher;

    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("revealer", {});
        ASSERT_TRUE (root.createDirectory());
        log = root.getChildFile ("args.txt");
        launcher = root.getChildFile ("fake-open");
        launcher.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log.getFullPathName() + ".part\"\n"
                                  "mv \"" + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\n",
                                  false, false, "\n");
        ASSERT_TRUE (launcher.setExecutePermission (true));
    }

    void TearDown() override { root.deleteRecursively(); }

    // This process's children, as "R" (running or sleeping) or "Z" (ended, never reaped).
    static juce::StringArray childStates()
    {
        juce::StringArray states;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            if (! entry.getFile().getFileName().containsOnly ("0123456789"))
                continue;
            // Read as a stream: /proc reports a size of 0.
            std::ifstream in (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
            const juce::String stat (std::string (std::istreambuf_iterator<char> (in), {}));
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
            if (fields.size() > 2 && fields[1].getIntValue() == (int) getpid())
                states.add (fields[0] == "Z" ? "Z" : "R");
        }
        return states;
    }

    juce::StringArray recordedArguments()
    {
        for (int i = 0; i < 500 && ! log.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
};
} // namespace

TEST_F (FolderRevealerTest, HostilePathReachesTheLauncherAsOneArgumentAndRunsNothing)
{
    const auto marker = root.getChildFile ("ran");
    const auto folder = root.getChildFile ("pack $(touch " + marker.getFullPathName() + ") `touch "
                                           + marker.getFullPathName() + "` \"q' x");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("a.xml");
    ASSERT_TRUE (preset.replaceWithText ("<x/>"));

    quillmoor::FolderRevealer revealer;
    revealer.launcherProgram = launcher.getFullPathName();
    ASSERT_TRUE (revealer.reveal (preset));

    const auto args = recordedArguments();
    ASSERT_EQ (args.size(), 1);
    EXPECT_EQ (args[0], folder.getFullPathName());
    EXPECT_FALSE (marker.exists());
}

TEST_F (FolderRevealerTest, FolderIsOpenedAsItselfAndAMissingOneStartsNothing)
{
    quillmoor::FolderRevealer revealer;
    revealer.launcherProgram = launcher.getFullPathName();

    EXPECT_FALSE (revealer.reveal (root.getChildFile ("gone").getChildFile ("b.xml")));
    ASSERT_TRUE (revealer.reveal (root));
    const auto args = recordedArguments();
    ASSERT_EQ (args.size(), 1);
    EXPECT_EQ (args[0], root.getFullPathName());
}

// A host runs for hours: each reveal must leave nothing behind in it, also once the file
// manager (here a launcher that ends at once) has ended.
TEST_F (FolderRevealerTest, AnEndedLauncherLeavesNoZombieInTheHost)
{
    quillmoor::FolderRevealer revealer;
    revealer.launcherProgram = launcher.getFullPathName();
    for (int i = 0; i < 3; ++i)
    {
        log.deleteFile();
        ASSERT_TRUE (revealer.reveal (root));
        ASSERT_EQ (recordedArguments().size(), 1);
    }

    // Once no child of ours is running any more, none may be waiting to be reaped.
    for (int i = 0; i < 1000 && childStates().contains ("R"); ++i)
        juce::Thread::sleep (10);
    const auto left = childStates();
    EXPECT_TRUE (left.isEmpty()) << "children left behind: " << left.joinIntoString (" ");
}

TEST_F (FolderRevealerTest, ALauncherThatCannotStartIsReported)
{
    quillmoor::FolderRevealer revealer;
    revealer.launcherProgram = root.getChildFile ("no-such-launcher").getFullPathName();
    EXPECT_FALSE (revealer.reveal (root));
    const auto left = childStates();
    EXPECT_TRUE (left.isEmpty()) << "children left behind: " << left.joinIntoString (" ");
}
