// A value or the error that prevented it. Errors are made where the system
// was called, naming the call and carrying its code (a Win32 error, an errno
// or an HRESULT), so a log line or a user message can say what failed
// without the caller re-reading GetLastError after other calls. Where the
// failure is already the sentence the user reads (a turn that cannot start,
// a logout the tool refused), the error is that sentence: Result<T, UserText>.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace lumaro {

struct Error {
  const char* call = "";  // the failing function, a string literal
  uint32_t code = 0;

  // "CreateFileW 5": how a log line names the failure.
  std::string text() const { return std::string(call) + " " + std::to_string(code); }
  bool operator==(const Error&) const = default;
};

// A sentence for the user (Korean, UTF-8), shown as it is: the whole error of
// a step whose caller only passes it on to the panel or the log.
struct UserText {
  std::string text;
  bool operator==(const UserText&) const = default;
};

// E is the error type: Error by default, or a richer one of a subsystem
// (which then names its own alias, as HwpResult does).
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return v_.index() == 0; }
  bool has_value() const noexcept { return ok(); }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  bool operator==(const Result&) const = default;

 private:
  std::variant<T, E> v_;
};

// Success without a value.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), failed_(true) {}

  bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  const E& error() const { return error_; }
  bool operator==(const Result&) const = default;

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace lumaro
