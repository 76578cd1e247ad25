#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

// Runs `body` on a thread of its own in a private mount namespace: what it mounts there is seen
// by that thread alone and goes away with it, so a test can put a tiny file system or a
// read-only or bind mount under its scratch folder without the machine seeing any of it. Needs
// root; false (body not run) where the namespace cannot be had.
inline bool inPrivateMounts (const std::function<void()>& body)
{
    bool entered = false;
    std::thread thread ([&]
    {
        if (::geteuid() != 0 || ::unshare (CLONE_NEWNS) != 0
            || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        entered = true;
        body();
    });
    thread.join();
    return entered;
}

inline bool mountTmpfs (const juce::File& at, const char* size)
{
    return ::mount ("tmpfs", at.getFullPathName().toRawUTF8(), "tmpfs", 0, (std::string ("size=") + size).c_str()) == 0;
}

inline bool bindMount (const juce::File& from, const juce::File& at, bool readOnly = false)
{
    const auto target = at.getFullPathName().toStdString();
    if (::mount (from.getFullPathName().toRawUTF8(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    return ! readOnly || ::mount (nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Fills the file system that holds `folder` to the last byte.
inline void fillUp (const juce::File& folder)
{
    const int fd = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block (512, 'x');
    if (fd >= 0)
    {
        while (::write (fd, block.data(), block.size()) > 0) {}
        while (::write (fd, block.data(), 1) > 0) {}
        ::close (fd);
    }
}
