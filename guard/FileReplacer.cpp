#include "guard/FileReplacer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillmoor
{
namespace
{
constexpr size_t temporaryLetters = 6;

int closeKeepingError (int fd, int error) noexcept
{
    const int closed = ::close (fd) == 0 ? 0 : errno;
    return error != 0 ? error : closed;
}

// After the new name is in place, so that it outlives a power cut; a failure here loses nothing.
void syncFolder (const std::string& folder) noexcept
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

std::string folderOf (const std::string& path)
{
    return path.substr (0, path.rfind ('/') + 1);
}

// A new file of ours in `folder` (which ends in '/'), never over anything there.
int openTemporary (const std::string& folder, mode_t mode, std::string& path)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        unsigned char bytes[temporaryLetters] {};
        if (::getrandom (bytes, sizeof (bytes), GRND_NONBLOCK) != (ssize_t) sizeof (bytes))
        {
            auto seed = (unsigned long long) std::chrono::steady_clock::now().time_since_epoch().count()
                        ^ ((unsigned long long) ::getpid() << 20) ^ (unsigned long long) attempt;
            for (auto& b : bytes)
                b = (unsigned char) ((seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 56);
        }

        path = folder + FileReplacer::temporaryPrefix;
        for (auto b : bytes)
            path += letters[b % (sizeof (letters) - 1)];

        const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Temporary files of ours that a crash left behind in `folder`: regular files of this user,
// named as ours, untouched for longer than any save takes. Nothing else is removed.
void removeStrays (const std::string& folder) noexcept
{
    DIR* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return;

    const int fd = ::dirfd (dir);
    const auto now = ::time (nullptr);
    while (const auto* entry = ::readdir (dir))
    {
        if (! FileReplacer::isTemporaryName (entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat (fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
            && info.st_uid == ::geteuid() && now - info.st_mtime > FileReplacer::strayAgeSeconds)
            ::unlinkat (fd, entry->d_name, 0);
    }
    ::closedir (dir);
}

bool isAcl (const char* name) noexcept
{
    return std::strncmp (name, "system.posix_acl_", 17) == 0;
}

// The old file's extended attributes onto the new one: the user's own and the ACLs must come
// along; what the system keeps for itself (security.*, trusted.*) comes where it lets us set it.
// A file system without extended attributes has none to keep.
int copyExtendedAttributes (const std::string& from, int to)
{
    std::vector<char> names;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto size = ::llistxattr (from.c_str(), nullptr, 0);
        if (size <= 0)
            return 0;
        names.resize ((size_t) size);
        const auto got = ::llistxattr (from.c_str(), names.data(), names.size());
        if (got >= 0)
        {
            names.resize ((size_t) got);
            break;
        }
        if (errno != ERANGE)
            return 0;
        names.clear();
    }

    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen (names.data() + at) + 1)
    {
        const char* name = names.data() + at;
        auto size = ::lgetxattr (from.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize ((size_t) size + 1);
        size = ::lgetxattr (from.c_str(), name, value.data(), value.size());
        if (size < 0)
            continue;
        if (::fsetxattr (to, name, value.data(), (size_t) size, 0) != 0
            && (isAcl (name) || (errno != EPERM && errno != ENOTSUP)))
            return errno;
    }
    return 0;
}
} // namespace

juce::String FileReplacer::Result::describe() const
{
    return ok() ? juce::String() : juce::String (std::strerror (error));
}

bool FileReplacer::isTemporaryName (const std::string& name) noexcept
{
    const auto prefix = std::strlen (temporaryPrefix);
    if (name.size() != prefix + temporaryLetters || name.compare (0, prefix, temporaryPrefix) != 0)
        return false;
    for (size_t i = prefix; i < name.size(); ++i)
    {
        const char c = name[i];
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool FileReplacer::writeAll (int fd, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= (size_t) n;
    }
    return true;
}

bool FileReplacer::isWritable (const std::string& realPath, unsigned int mode)
{
    // The write bits, as root may write whatever they say.
    return (mode & 0222) != 0 && ::access (realPath.c_str(), W_OK) == 0;
}

FileReplacer::Result FileReplacer::replace (const juce::File& file, const std::string& text)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return { errno };
    const std::string path (resolved);
    std::free (resolved);

    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return { errno };
    if (! S_ISREG (info.st_mode))
        return { EINVAL };
    if (! isWritable (path, info.st_mode))
        return { EACCES };

    const auto folder = folderOf (path);
    removeStrays (folder);
    std::string temporary;
    const int fd = openTemporary (folder, 0600, temporary);
    if (fd < 0)
        return { errno };

    int error = 0;
    if (! writeAll (fd, text.data(), text.size()))
        error = errno;
    if (error == 0)
        error = copyExtendedAttributes (path, fd);
    if (error == 0 && ::fchmod (fd, info.st_mode & 07777) != 0)
        error = errno;
    // The owner too where the process may set it (a host run as root); otherwise it stays ours.
    if (error == 0 && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()))
        (void) ::fchown (fd, info.st_uid, info.st_gid);
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    error = closeKeepingError (fd, error);
    if (error == 0 && ::rename (temporary.c_str(), path.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporary.c_str());
        return { error };
    }

    syncFolder (folder);
    return {};
}

FileReplacer::Result FileReplacer::create (const juce::File& file, const std::string& text)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat entry {};
    if (::lstat (path.c_str(), &entry) == 0)
        return { EEXIST };

    const auto folder = folderOf (path);
    removeStrays (folder);
    std::string temporary;
    const int fd = openTemporary (folder, 0666, temporary);
    if (fd < 0)
        return { errno };

    int error = 0;
    if (! writeAll (fd, text.data(), text.size()))
        error = errno;
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    error = closeKeepingError (fd, error);

    // The whole file takes the name, and only while nothing else has it: an entry made there
    // meanwhile (another instance's preset, a link) stays.
    bool renamed = false;
    if (error == 0)
    {
        renamed = ::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        error = renamed ? 0 : errno;
        // File systems that cannot rename without replacing can still make a second name.
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
            error = ::link (temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    }

    if (! renamed)
        ::unlink (temporary.c_str());
    if (error != 0)
        return { error };

    syncFolder (folder);
    return {};
}
} // namespace quillmoor
