// Picture tests need an offscreen GL context. Where none can be made (a developer's machine without
// Mesa's EGL) they are skipped; in CI (CI=true), where one always can, a missing context fails them
// instead, so a run that draws nothing cannot pass.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace kestrel::test {
inline bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}
} // namespace kestrel::test

/// In a test body: skips (or, in CI, fails) the test unless `available` holds.
#define KESTREL_NEEDS_GL(available, why)                                                                     \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (::kestrel::test::inCi()) FAIL() << (why) << " (CI=true: picture tests must draw)";           \
            GTEST_SKIP() << (why);                                                                           \
        }                                                                                                    \
    } while (0)
