#pragma once

// Counts heap allocations made by the calling thread between start and stop. The
// test binary replaces the global allocation functions to do so.
struct AllocationCounter
{
    static void start() noexcept;
    static long stop() noexcept;
};
