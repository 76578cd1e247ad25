// Replaces the process's allocation functions (operator new/delete and the C
// allocator underneath JUCE's containers) with counting forwards to glibc, so a
// test can see every allocation made on a chosen thread.

#include "tests/realtime/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Declares glibc's internal allocator entry points, so the replacements below can forward to the
// real allocator without calling themselves recursively.
extern "C"
{
    void* __libc_malloc (size_t);
    void __libc_free (void*);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    // Counting is opt-in per thread: allocations made on other threads (message thread, test
    // runner) leave both counters untouched.
    thread_local bool countingThisThread = false;
    // Relaxed increments are enough because the counters are plain tallies read after the measured
    // code has run.
    std::atomic<long> allocationCount { 0 };
    std::atomic<long> releaseCount { 0 };

#if ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__) // as allocation_counter::available
    // Every allocation path funnels through here, so one flag check decides whether it counts.
    inline void allocated() noexcept
    {
        if (countingThisThread)
            allocation_counter::countedAllocation();
    }

    // Freeing null is a no-op, so it is not counted as a release; this keeps allocations and
    // releases comparable.
    inline void released (void* p) noexcept
    {
        if (p != nullptr && countingThisThread)
            releaseCount.fetch_add (1, std::memory_order_relaxed);
    }

    // A request for zero bytes becomes one byte, so operator new still returns a distinct non-null
    // pointer. A null result from glibc turns into std::bad_alloc.
    void* allocateOrThrow (size_t size)
    {
        allocated();
        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
    {
        allocated();
        if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
#endif
}

namespace allocation_counter
{
    // Exposed so code outside this file can add to the same tally as the hooks.
    void countedAllocation() noexcept { allocationCount.fetch_add (1, std::memory_order_relaxed); }
    void countOnThisThread (bool on) noexcept { countingThisThread = on; }
    long allocations() noexcept { return allocationCount.load(); }
    long releases() noexcept { return releaseCount.load(); }
}

#if ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__) // as allocation_counter::available
// These definitions replace the C library's own functions at link time, so allocations made
// through malloc and its relatives are seen as well as those made through operator new.
extern "C"
{
    void* malloc (size_t size) noexcept { allocated(); return __libc_malloc (size); }
    void free (void* p) noexcept { released (p); __libc_free (p); }
    void* calloc (size_t n, size_t size) noexcept { allocated(); return __libc_calloc (n, size); }
    // A realloc counts as one allocation whether it grows, shrinks or starts from null.
    void* realloc (void* p, size_t size) noexcept { allocated(); return __libc_realloc (p, size); }
    void* memalign (size_t alignment, size_t size) noexcept { allocated(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) noexcept { allocated(); return __libc_memalign (alignment, size); }

    // On failure it returns ENOMEM and leaves *out unchanged.
    int posix_memalign (void** out, size_t alignment, size_t size) noexcept
    {
        allocated();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept { allocated(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { allocated(); return __libc_malloc (size == 0 ? 1 : size); }

// Every delete form, aligned ones included, hands memory back to __libc_free, which also releases
// blocks from __libc_memalign.
void operator delete (void* p) noexcept { released (p); __libc_free (p); }
void operator delete[] (void* p) noexcept { released (p); __libc_free (p); }
void operator delete (void* p, size_t) noexcept { released (p); __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { released (p); __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { released (p); __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { released (p); __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { released (p); __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { released (p); __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { released (p); __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { released (p); __libc_free (p); }
#endif
