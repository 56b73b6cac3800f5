#include "tests/common/CountingAllocator.h"

#include <cstdlib>
#include <new>

std::atomic<long> gAllocations{0};
thread_local size_t tAllocations = 0;

// The pairs below only forward to malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
