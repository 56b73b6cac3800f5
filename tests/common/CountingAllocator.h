#pragma once
// Counts heap allocations, for the checks that a hot path makes none.
// CountingAllocator.cpp replaces the global operator new, which a program
// may do only once: it is linked into the test or benchmark program that
// includes this header, never into a library.

#include <atomic>
#include <cstddef>

// Allocations made by every thread so far.
extern std::atomic<long> gAllocations;
// Allocations made by the calling thread so far.
extern thread_local size_t tAllocations;
