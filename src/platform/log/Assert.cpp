/*
 * Holds the one process-wide assert handler and routes each failure to it, or to the default,
 * which logs and aborts, when none is installed.
 */
#include "platform/log/Assert.h"

#include "platform/log/Log.h"

#include <cstdlib>
#include <string>

namespace kestrel {

namespace {
AssertHandler& installedHandler() {
    // Built on first use, so an assertion in another file's static initialiser finds it ready.
    static AssertHandler handler;
    return handler;
}
} // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    // Moved out before the new handler goes in, so the caller can restore it later.
    AssertHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

void defaultAssertHandler(const AssertFailure& f) {
    std::string line = "Assertion failed: ";
    line += f.expression;
    line += " (";
    line += f.message;
    line += ") at ";
    line += f.file;
    line += ':';
    line += std::to_string(f.line);
    log::error(line);
    std::abort();
}

void assertFailed(const AssertFailure& failure) {
    // A copy, so that a handler which installs another handler keeps running safely.
    AssertHandler handler = installedHandler();
    if (handler) {
        handler(failure);
    } else {
        defaultAssertHandler(failure);
    }
}

} // namespace kestrel
