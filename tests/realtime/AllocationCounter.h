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

    // Sanitizer builds keep their own allocator in charge: the process's allocation functions
    // are not replaced there, so nothing is counted and the tests skip with this reason.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
    constexpr bool available = false;
#else
    constexpr bool available = true;
#endif
    constexpr const char* unavailableReason = "allocations are not counted in a sanitizer build";

    struct ScopedCount
    {
        ScopedCount() noexcept { countOnThisThread (true); }
        ~ScopedCount() { countOnThisThread (false); }
    };
}
