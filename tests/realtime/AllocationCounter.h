#pragma once

#include <atomic>

// Counts allocations and releases made on threads that asked to be counted.
namespace allocation_counter
{
    void countOnThisThread (bool on) noexcept;
    // Every counted allocation passes here: a debugger's breakpoint shows who allocated.
    [[gnu::noinline]] void countedAllocation() noexcept;
    long allocations() noexcept;
    long releases() noexcept;

    struct ScopedCount
    {
        ScopedCount() noexcept { countOnThisThread (true); }
        ~ScopedCount() { countOnThisThread (false); }
    };
}
