// Checks for programming mistakes (never for bad data or I/O, which return a Result).
// KESTREL_ASSERT(cond, msg) calls the assert handler when cond is false; the default handler logs an
// error naming the condition, message and place, then aborts. Tests swap the handler to observe failures.
#pragma once

#include <functional>
#include <string_view>

namespace kestrel {

/// Where and why an assertion failed. `expression` is the condition's source text.
struct AssertFailure {
    std::string_view expression;
    std::string_view message;
    std::string_view file;
    int line = 0;
};

/// Called on a failed assertion. If it returns, execution continues after the assertion.
using AssertHandler = std::function<void(const AssertFailure&)>;

/// Installs a handler and returns the previous one; an empty handler restores the default.
AssertHandler setAssertHandler(AssertHandler handler);

/// The default handler: logs "Assertion failed: ..." at error level and aborts.
void defaultAssertHandler(const AssertFailure& failure);

/// Called by KESTREL_ASSERT; runs the installed handler.
void assertFailed(const AssertFailure& failure);

/// Installs a handler for the lifetime of the object, then restores the previous one.
class ScopedAssertHandler {
  public:
    explicit ScopedAssertHandler(AssertHandler handler) : previous_(setAssertHandler(std::move(handler))) {}
    ~ScopedAssertHandler() { setAssertHandler(std::move(previous_)); }
    ScopedAssertHandler(const ScopedAssertHandler&) = delete;
    ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

  private:
    AssertHandler previous_;
};

} // namespace kestrel

// The message is evaluated only when the condition fails, so building it may be costly.
#define KESTREL_ASSERT(cond, msg)                                                                            \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            const auto& kestrelAssertMessage_ = (msg);                                                       \
            ::kestrel::assertFailed(::kestrel::AssertFailure{#cond, std::string_view(kestrelAssertMessage_), \
                                                             __FILE__, __LINE__});                           \
        }                                                                                                    \
    } while (false)
