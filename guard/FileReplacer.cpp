#include "guard/FileReplacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillmoor
{
namespace
{
int closeKeepingError (int fd, int error) noexcept
{
    const int closed = ::close (fd) == 0 ? 0 : errno;
    return error != 0 ? error : closed;
}

// After the rename, so that the new name outlives a power cut; a failure here loses nothing.
void syncFolder (const std::string& folder) noexcept
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

juce::String FileReplacer::Result::describe() const
{
    return ok() ? juce::String() : juce::String (std::strerror (error));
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

    const auto folder = path.substr (0, path.rfind ('/') + 1);
    auto temporary = folder + ".brv-XXXXXX";
    const int fd = ::mkstemp (temporary.data());
    if (fd < 0)
        return { errno };

    int error = 0;
    if (! writeAll (fd, text.data(), text.size()))
        error = errno;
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
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return { errno };

    int error = 0;
    if (! writeAll (fd, text.data(), text.size()))
        error = errno;
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    error = closeKeepingError (fd, error);

    if (error != 0)
        ::unlink (path.c_str());
    return { error };
}
} // namespace quillmoor
