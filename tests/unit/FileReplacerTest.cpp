// The one way the plug-in replaces its files: in one step, at the real path (a link stays a link
// and the file it leads to gets the change), in the file's mode, with a temporary name short
// enough for a file name of the longest length, and nothing left behind when it fails.
#include "guard/FileReplacer.h"
#include "tests/support/PrivateMounts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using quillmoor::FileReplacer;

namespace
{
class FileReplacing : public ::testing::Test
{
protected:
    FileReplacing() { folder.deleteRecursively(); folder.createDirectory(); }
    ~FileReplacing() override { folder.deleteRecursively(); }

    // Written directly: JUCE's own replacement takes a longer temporary name than the longest file name allows.
    juce::File make (const juce::String& name, const std::string& text, mode_t mode) const
    {
        const auto f = folder.getChildFile (name);
        const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE (fd, 0) << name;
        EXPECT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
        ::close (fd);
        EXPECT_EQ (::chmod (f.getFullPathName().toRawUTF8(), mode), 0);
        return f;
    }

    static struct stat statOf (const juce::File& f)
    {
        struct stat info {};
        ::stat (f.getFullPathName().toRawUTF8(), &info);
        return info;
    }

    juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("replacing");
};
} // namespace

TEST_F (FileReplacing, ThroughALinkInTheFilesModeAtAnyNameLength)
{
    const auto target = make ("target.xml", "old", 0640);
    const auto link = folder.getChildFile ("link.xml");
    ASSERT_EQ (::symlink ("target.xml", link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (FileReplacer::replace (link, "new").ok());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (statOf (target).st_mode & 07777, 0640u);

    const auto longest = make (juce::String::repeatedString ("n", 251) + ".xml", "old", 0600);
    ASSERT_EQ (longest.getFileName().length(), 255);
    const auto result = FileReplacer::replace (longest, "new");
    EXPECT_TRUE (result.ok()) << result.describe();
    EXPECT_EQ (longest.loadFileAsString(), "new");
    EXPECT_EQ (statOf (longest).st_mode & 07777, 0600u);
    EXPECT_EQ (names(), juce::StringArray ("link.xml", longest.getFileName(), "target.xml")) << "no temporary file left";
}

TEST_F (FileReplacing, WhatItMustNotWriteStaysAsItIs)
{
    const auto locked = make ("locked.xml", "mine", 0444);
    EXPECT_EQ (FileReplacer::replace (locked, "new").error, EACCES) << "also for root";
    EXPECT_EQ (locked.loadFileAsString(), "mine");

    const auto dangling = folder.getChildFile ("dangling.xml");
    const auto nowhere = folder.getChildFile ("elsewhere/nothing.xml");
    ASSERT_EQ (::symlink (nowhere.getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (FileReplacer::replace (dangling, "new").ok());
    EXPECT_EQ (FileReplacer::create (dangling, "new").error, EEXIST) << "never through a link";
    EXPECT_EQ (FileReplacer::create (locked, "new").error, EEXIST);
    EXPECT_FALSE (nowhere.exists());
    EXPECT_EQ (names(), juce::StringArray ("dangling.xml", "locked.xml"));

    const auto fresh = folder.getChildFile ("fresh.xml");
    EXPECT_TRUE (FileReplacer::create (fresh, "made").ok());
    EXPECT_EQ (fresh.loadFileAsString(), "made");
}

// On a full disk (a tiny file system in a private mount namespace, root only): the file keeps
// its old contents and no temporary file is left.
TEST_F (FileReplacing, AFullDiskLeavesTheFileAndNoTemporary)
{
    const bool ran = inPrivateMounts ([this]
    {
        ASSERT_TRUE (mountTmpfs (folder, "64k"));
        const auto file = make ("map.svd", "old", 0644);
        fillUp (folder);
        const auto result = FileReplacer::replace (file, std::string (16384, 'x'));
        EXPECT_EQ (result.error, ENOSPC) << result.describe();
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (names(), juce::StringArray ("filler", "map.svd"));
        ::umount (folder.getFullPathName().toRawUTF8());
    });
    if (! ran)
        GTEST_SKIP() << "needs root and a private mount namespace";
}
