#pragma once
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What went wrong with some data, as one line: "file: object/path: Component.field: problem".
struct Error {
  std::string message;
};

// A value read from data, or the one line saying why there is none (see CONVENTIONS.md, Errors).
// A function returns `Error{"..."}` to fail; a caller that knows more of where puts it in front
// with `within`. Result<> carries no value: only whether it went well.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error.message)) { assert(!error_.empty() && "an error says what it is"); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Empty when ok().
  const std::string& error() const { return error_; }

  // Asking a failed Result for its value is a programming mistake: it stops the program with
  // the error.
  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Result*>(this)->checked(); }
  T value() && { return std::move(checked()); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return const_cast<Result*>(this)->checked(); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &const_cast<Result*>(this)->checked(); }

  // The error with `where` in front ("where: problem"); a value passes unchanged.
  Result within(std::string_view where) && {
    if (!ok()) error_ = std::string(where) + ": " + error_;
    return std::move(*this);
  }

 private:
  T& checked() {
    if (!value_) {
      std::fprintf(stderr, "the value of a failed Result: %s\n", error_.c_str());
      std::abort();
    }
    return *value_;
  }

  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)) { assert(!error_.empty() && "an error says what it is"); }

  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

  Result within(std::string_view where) && {
    if (!ok()) error_ = std::string(where) + ": " + error_;
    return std::move(*this);
  }

 private:
  std::string error_;
};

}  // namespace platform
