#pragma once

// Counts the heap allocations (malloc, calloc, realloc and everything built on them,
// operator new included) made on the calling thread during the counter's life.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    long count() const noexcept;

private:
    long start;
};
