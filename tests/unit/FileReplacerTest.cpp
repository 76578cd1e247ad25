// The one way the plug-in writes its files: in one step, at the real path (a link stays a link
// and the file it leads to gets the change), in the file's mode and with its extended attributes,
// with a temporary name short enough for a file name of the longest length, and nothing left
// behind when it fails. A new file takes its name only whole and never over an entry made
// meanwhile; what a crash left behind is cleared at the next save, and nothing else.
#include "guard/FileReplacer.h"
#include "tests/support/PrivateMounts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

namespace
{
// Sets a file's times `seconds` into the past, as if it had been left there that long ago.
void age (const juce::File& f, int seconds)
{
    const timespec then { ::time (nullptr) - seconds, 0 };
    const timespec times[2] { then, then };
    ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0) << f.getFileName();
}

juce::StringArray temporariesIn (const juce::StringArray& names)
{
    juce::StringArray found;
    for (const auto& n : names)
        if (FileReplacer::isTemporaryName (n.toStdString()))
            found.add (n);
    return found;
}
} // namespace

// A process that dies in the middle of writing a new file (here: it passes its file size limit,
// and SIGXFSZ ends it, as a kill -9 would) leaves no file under the final name, only a temporary
// one. That one stays while it is fresh (another instance may be writing it), and goes at the next
// save in the folder once it is a minute old. Nothing else there is removed, however old.
TEST_F (FileReplacing, ACrashLeavesNoHalfFileAndTheNextSaveClearsWhatItLeft)
{
    const auto wanted = folder.getChildFile ("New Preset.xml");
    const std::string whole (64 * 1024, 'x');
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const rlimit size { 4096, 4096 }, core { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &core);
        ::signal (SIGXFSZ, SIG_DFL);
        ::setrlimit (RLIMIT_FSIZE, &size);
        (void) FileReplacer::create (wanted, whole);
        ::_exit (0);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ) << "the writer died in the middle: " << status;

    EXPECT_FALSE (wanted.exists()) << "half a file under the final name: " << wanted.getSize() << " bytes";
    const auto left = temporariesIn (names());
    ASSERT_EQ (left.size(), 1) << names().joinIntoString (" ");
    const auto stray = folder.getChildFile (left[0]);

    // What is not ours, or not left over, stays: other names, a folder, a link, a fresh file.
    const auto other = make ("notes.txt", "mine", 0644);
    make (".brv-abcde", "short", 0644);
    make (".brv-abcdefg", "long", 0644);
    make (".brv-abc.ef", "dot", 0644);
    make ("x.brv-abcdef", "prefix", 0644);
    const auto fresh = make (".brv-Fresh1", "another instance writing", 0600);
    ASSERT_TRUE (folder.getChildFile (".brv-Folder").createDirectory());
    ASSERT_EQ (::symlink ("notes.txt", folder.getChildFile (".brv-Linked").getFullPathName().toRawUTF8()), 0);
    for (const auto& name : names())
        if (name != fresh.getFileName())
            age (folder.getChildFile (name), 61);
    auto expected = names();

    // A save while the leftover is fresh keeps it.
    age (stray, 30);
    const auto map = make ("map.svd", "old", 0644);
    expected.add ("map.svd");
    expected.sort (false);
    ASSERT_TRUE (FileReplacer::replace (map, "new").ok());
    EXPECT_EQ (names(), expected) << "a temporary less than a minute old may be another save's";

    // A minute on, the next save clears it: a replace, and likewise a create.
    age (stray, 61);
    ASSERT_TRUE (FileReplacer::replace (map, "newer").ok());
    expected.removeString (stray.getFileName());
    EXPECT_EQ (names(), expected);

    const auto again = make (".brv-Again1", "left by another crash", 0600);
    age (again, 120);
    ASSERT_TRUE (FileReplacer::create (wanted, whole).ok());
    expected.add (wanted.getFileName());
    expected.sort (false);
    EXPECT_EQ (names(), expected);
    EXPECT_EQ (wanted.getSize(), (juce::int64) whole.size());
    EXPECT_EQ (other.loadFileAsString(), "mine");
}

// Another writer makes the name while a new file is being written (here: the moment anything
// appears in the folder): the new file does not take it (EEXIST, which moves a preset on to the
// next free name), the other's file stays whole, and no temporary file is left.
TEST_F (FileReplacing, ANewFileNeverTakesANameMadeMeanwhile)
{
    const auto wanted = folder.getChildFile ("Pad.xml");
    const std::string ours (8 * 1024 * 1024, 'o'), theirs ("theirs");
    const int watch = ::inotify_init1 (IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CREATE), 0);

    bool theirsMade = false;
    std::thread other ([&]
    {
        pollfd p { watch, POLLIN, 0 };
        if (::poll (&p, 1, 30000) != 1)
            return;
        const int fd = ::open (wanted.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            theirsMade = ::write (fd, theirs.data(), theirs.size()) == (ssize_t) theirs.size();
            ::close (fd);
        }
    });
    const auto result = FileReplacer::create (wanted, ours);
    other.join();
    ::close (watch);

    // One of the two has the name, whole; the other was refused.
    EXPECT_NE (result.ok(), theirsMade) << "both writers were told they made the file";
    if (theirsMade)
    {
        EXPECT_EQ (result.error, EEXIST) << result.describe();
        EXPECT_EQ (wanted.loadFileAsString().toStdString(), theirs);
    }
    else
    {
        EXPECT_EQ (wanted.getSize(), (juce::int64) ours.size());
    }
    EXPECT_EQ (names(), juce::StringArray ("Pad.xml"));
    RecordProperty ("nameMadeMeanwhile", theirsMade ? "yes" : "no");
}

// The user's extended attributes and an access control list come along with a replace, where
// the scratch file system has them.
TEST_F (FileReplacing, AReplaceKeepsExtendedAttributes)
{
    const auto file = make ("BrenvaleSettings.xml", "old", 0640);
    const auto path = file.getFullPathName().toStdString();
    const std::string tag ("set up by me");
    if (::setxattr (path.c_str(), "user.origin", tag.data(), tag.size(), 0) != 0)
        GTEST_SKIP() << "the scratch file system takes no user attributes: " << std::strerror (errno);

    // An access list: the owner rw, user 12345 r, the group r (mask r), others nothing.
    struct Entry { uint16_t tag, perm; uint32_t id; };
    const uint32_t version = 2;
    const Entry entries[] { { 0x01, 6, 0xffffffff }, { 0x02, 4, 12345 }, { 0x04, 4, 0xffffffff },
                            { 0x10, 4, 0xffffffff }, { 0x20, 0, 0xffffffff } };
    std::string acl (reinterpret_cast<const char*> (&version), sizeof (version));
    acl.append (reinterpret_cast<const char*> (entries), sizeof (entries));
    const bool withAcl = ::setxattr (path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    const auto attribute = [&path] (const char* name)
    {
        std::string value (256, '\0');
        const auto size = ::getxattr (path.c_str(), name, value.data(), value.size());
        value.resize (size < 0 ? 0 : (size_t) size);
        return value;
    };
    const auto aclBefore = attribute ("system.posix_acl_access");
    const auto modeBefore = statOf (file).st_mode & 07777;

    ASSERT_TRUE (FileReplacer::replace (file, "new").ok());
    EXPECT_EQ (file.loadFileAsString(), "new");
    EXPECT_EQ (attribute ("user.origin"), tag);
    EXPECT_EQ (statOf (file).st_mode & 07777, modeBefore);
    if (withAcl)
        EXPECT_EQ (attribute ("system.posix_acl_access"), aclBefore) << "the access list";
    else
        RecordProperty ("acl", "the scratch file system takes no access lists");
}
