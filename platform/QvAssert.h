#pragma once
// Checks of the invariants the code relies on where no type can hold them,
// such as "only while no stream runs". They are on in every build that
// builds the tests (QV_ASSERTIONS) and compiled out in the package: there a
// broken rule must not end a user's call, here it must fail the test that
// broke it, with the place and the rule.

#if defined(QV_ASSERTIONS) && QV_ASSERTIONS
[[noreturn]] void QvAssertFailed(const char* condition, const char* file, int line);
#define QV_ASSERT(condition)                                                                       \
    ((condition) ? static_cast<void>(0) : QvAssertFailed(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but the names in it stay used.
#define QV_ASSERT(condition) static_cast<void>(sizeof(condition))
#endif
