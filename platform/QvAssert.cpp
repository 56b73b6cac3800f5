/*
 * Prints the failed condition and its place to stderr, then aborts instead of returning.
 */
#include "platform/QvAssert.h"

#include <cstdio>
#include <cstdlib>

#if defined(QV_ASSERTIONS) && QV_ASSERTIONS
void QvAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken invariant: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
#endif
