#include "presets/panels/FolderRevealer.h"

#include <gtest/gtest.h>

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
