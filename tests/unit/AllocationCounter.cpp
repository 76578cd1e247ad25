#include "tests/unit/AllocationCounter.h"

#include <cstddef>

namespace
{
thread_local long allocationsOnThisThread = 0;
}

// The test binary's own allocator entry points: they count, then hand over to glibc.
// Sanitizer builds bring their own allocator, which must stay in charge there.
#if ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__) // as AllocationCounter::available
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_realloc (pointer, size);
}
}
#endif

AllocationCounter::AllocationCounter() noexcept : start (allocationsOnThisThread) {}

long AllocationCounter::count() const noexcept
{
    return allocationsOnThisThread - start;
}
