#include "guard/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmoor
{
bool RegularFile::isRegular (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

RegularFile::Result RegularFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (! isRegular (file))
        return Result::unreadable;

    // O_NONBLOCK: should the entry have become a pipe since the check, the open returns at once.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Result::unreadable;

    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return Result::unreadable;

    if ((unsigned long long) info.st_size > maxBytes)
        return Result::tooLarge;

    // Up to one byte more than allowed: the file may have grown since its size was read.
    juce::MemoryBlock data ((size_t) info.st_size + 1);
    size_t filled = 0;

    for (;;)
    {
        if (filled == data.getSize())
        {
            if (filled > maxBytes)
                return Result::tooLarge;
            data.setSize (juce::jmin (maxBytes + 1, filled * 2 + 1));
        }

        const auto got = ::read (fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);

        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Result::unreadable;
        if (got == 0)
            break;

        filled += (size_t) got;
    }

    if (filled > maxBytes)
        return Result::tooLarge;

    data.setSize (filled);
    bytes = std::move (data);
    return Result::read;
}
} // namespace quillmoor
