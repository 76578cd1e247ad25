#pragma once

// The process's address space as the kernel counts it: a buffer sized from a sample rate of
// gigahertz, from no number at all or from a block of 2^30 samples shows there even where its
// pages are never touched.
#include <algorithm>
#include <fstream>
#include <string>

namespace address_space
{
// "VmSize" (now) or "VmPeak" (the most ever) of /proc/self/status, in KiB; -1 when not found.
inline long kiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    const auto prefix = std::string (field) + ":";
    for (std::string line; std::getline (status, line);)
        if (line.compare (0, prefix.size(), prefix) == 0)
            return std::stol (line.substr (prefix.size()));
    return -1;
}

// How far the address space grew since this was made: what it holds beyond its size then, or its
// peak beyond the peak then, whichever is more. In a process of its own (ctest runs each test
// so) the peak takes in what was allocated and freed again meanwhile too.
class Growth
{
public:
    long kiB() const { return std::max (address_space::kiB ("VmSize") - size, address_space::kiB ("VmPeak") - peak); }

private:
    long size = address_space::kiB ("VmSize"), peak = address_space::kiB ("VmPeak");
};

// Far above what an instance takes at the highest sample rate it supports, far below a buffer
// sized from a rate or a block size it does not.
constexpr long boundKiB = 256 * 1024;
} // namespace address_space
