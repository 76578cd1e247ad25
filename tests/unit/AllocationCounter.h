#pragma once

// Counts the heap allocations (malloc, calloc, realloc and everything built on them,
// operator new included) made on the calling thread during the counter's life.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    long count() const noexcept;

    // Sanitizer builds keep their own allocator in charge, so the counter sees nothing there;
    // a test that relies on it skips with this reason.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
    static constexpr bool available = false;
#else
    static constexpr bool available = true;
#endif
    static constexpr const char* unavailableReason = "allocations are not counted in a sanitizer build";

private:
    long start;
};
