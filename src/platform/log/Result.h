// Result of an operation that can fail on bad data or I/O: either a value or an error message.
// Loaders return it, report the message once and keep running. `Status` is the value-less form:
//   Result<Mesh> r = loadMesh(path); if (!r.ok()) { log::error(r.error()); return; } use(r.value());
#pragma once

#include "platform/log/Assert.h"

#include <string>
#include <utility>
#include <variant>

namespace kestrel {

/// An error message on its way into a Result: `return Error{"file.json: missing \"name\""};`
struct Error {
    std::string message;
};

template <class T> class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error.message)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; asking for it after a failure is a programming error.
    const T& value() const& {
        KESTREL_ASSERT(ok(), "Result::value() on a failed result: " + error());
        return std::get<0>(state_);
    }
    T& value() & {
        KESTREL_ASSERT(ok(), "Result::value() on a failed result: " + error());
        return std::get<0>(state_);
    }
    T&& value() && {
        KESTREL_ASSERT(ok(), "Result::value() on a failed result: " + error());
        return std::get<0>(std::move(state_));
    }
    T valueOr(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

    /// The error message; empty when the result holds a value.
    const std::string& error() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(state_);
    }

  private:
    std::variant<T, std::string> state_;
};

template <> class Result<void> {
  public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error.message)) {}

    static Result success() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

/// Outcome of an operation with no value: `Status{}` succeeded, `Status{Error{"..."}}` failed.
using Status = Result<void>;

} // namespace kestrel
