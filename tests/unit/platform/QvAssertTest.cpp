#include "platform/QvAssert.h"

#include <gtest/gtest.h>

namespace {

// The test build must check the invariants even though it is an optimised
// build (NDEBUG): a broken one ends the process with its place and rule.
TEST(QvAssert, ABrokenInvariantAbortsWithItsRuleInTheTestBuild) {
    const int streams = 1;
    QV_ASSERT(streams == 1);
    EXPECT_DEATH(QV_ASSERT(streams == 0),
                 "QvAssertTest.cpp:[0-9]+: broken invariant: streams == 0");
}

} // namespace
