#pragma once
// One error value type for the whole program. An Error is either empty ("no error") or carries a
// message, an optional wrapped cause that stays reachable, an optional pipeline step id, and an
// optional Windows error code. Errors are cheap to copy (shared, immutable payload).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace darvia {

class Error {
 public:
  Error() = default;  // no error

  // A plain error with a message and no cause.
  static Error msg(std::string message);
  // An error whose message already shows the cause's text; the cause stays reachable through cause().
  static Error wrap(std::string message, Error cause);
  // A Windows failure: the code and the system's text for it.
  static Error windows(std::uint32_t code, std::string text);
  // The pipeline's error value: the step that failed and the sentence shown to the user.
  static Error step(std::string step, std::string message);

  explicit operator bool() const { return data_ != nullptr; }
  bool ok() const { return data_ == nullptr; }

  // The message; empty for no error.
  const std::string& message() const;
  // The wrapped cause, or no error.
  Error cause() const;
  // The step id when this error itself is a step error.
  std::optional<std::string> ownStep() const;
  // The Windows code when this error itself is a Windows failure.
  std::optional<std::uint32_t> ownWindowsCode() const;

 private:
  struct Data;
  explicit Error(std::shared_ptr<const Data> d) : data_(std::move(d)) {}
  std::shared_ptr<const Data> data_;
};

// The step id of the first step error found along the chain of wraps, starting with err itself.
std::optional<std::string> stepOf(const Error& err);
// The first Windows code found along the chain of wraps.
std::optional<std::uint32_t> windowsCodeOf(const Error& err);
// True when target (compared by message) is err or reachable from it through wraps.
bool hasCause(const Error& err, std::string_view message);

// Shorthand for the pipeline's error value.
inline Error stepErr(std::string step, std::string msg) { return Error::step(std::move(step), std::move(msg)); }

// A value beside its error, for operations that return both.
template <class T>
struct Result {
  T value{};
  Error err;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor): success
  Result(Error e) : err(std::move(e)) {}  // NOLINT(google-explicit-constructor): failure
  Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}
  bool ok() const { return !err; }
};

}  // namespace darvia
