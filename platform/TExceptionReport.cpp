#include "platform/TExceptionReport.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<unsigned long> Caught{0};
} // namespace

unsigned long TExceptionReport::Count() noexcept {
    return Caught.load(std::memory_order_relaxed);
}

void TExceptionReport::Report(const char* where, const char* what) noexcept {
    Caught.fetch_add(1, std::memory_order_relaxed);
    // A flood of throwing datagrams must not turn into a flood on stderr.
    unsigned long n = Count();
    if (n <= 20 || (n & (n - 1)) == 0)
        std::fprintf(stderr, "Quorvane: %s: %s (caught, %lu so far)\n", where, what, n);
}
