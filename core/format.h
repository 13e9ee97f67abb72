#pragma once
// printf-style formatting with the verbs the program's texts use:
//   %s  text unchanged; a duration in its short form (15s, 1m0s, 1m30s); an error's message
//   %d  whole number in decimal
//   %v  natural text: error message ("<nil>" for no error), "true"/"false", numbers, text, durations
//   %q  double-quoted text with backslash escapes (\" \\ \n \t ..., \xNN, \uNNNN for non-printables)
//   %w  like %v for an error; errorf() also keeps that error reachable as the cause
//   %%  one percent sign
// A verb that does not fit its argument, or a missing argument, prints a visible marker
// ("%!d(...)", "%!s(MISSING)") instead of failing, so a log line is never lost.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/error.h"

namespace darvia {


// Short form of a duration: 0s, 500ms, 15s, 1m0s, 1m30s, 1h2m3s.
std::string formatDuration(std::chrono::nanoseconds d);
// Go-style quoting of a text (see %q above).
std::string quote(std::string_view text);

class FormatArg {
 public:
  using Value = std::variant<std::string_view, std::int64_t, std::uint64_t, bool, std::chrono::nanoseconds, Error, double>;

  FormatArg(std::string_view s) : v_(s) {}                   // NOLINT
  FormatArg(const std::string& s) : v_(std::string_view(s)) {}  // NOLINT
  FormatArg(const char* s) : v_(std::string_view(s ? s : "")) {}  // NOLINT
  FormatArg(bool b) : v_(b) {}                               // NOLINT
  FormatArg(double d) : v_(d) {}                             // NOLINT
  FormatArg(const Error& e) : v_(e) {}                       // NOLINT
  template <class Rep, class Period>
  FormatArg(std::chrono::duration<Rep, Period> d)  // NOLINT
      : v_(std::chrono::duration_cast<std::chrono::nanoseconds>(d)) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && std::is_signed_v<I>, int> = 0>
  FormatArg(I i) : v_(static_cast<std::int64_t>(i)) {}  // NOLINT
  template <class I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_signed_v<I>, int> = 0>
  FormatArg(I i) : v_(static_cast<std::uint64_t>(i)) {}  // NOLINT

  const Value& value() const { return v_; }

 private:
  Value v_;
};

std::string formatArgs(std::string_view fmt, std::initializer_list<FormatArg> args);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
  return formatArgs(fmt, {FormatArg(args)...});
}

// Builds an error from a format. The first error argument printed with %w becomes the cause.
Error errorfArgs(std::string_view fmt, std::initializer_list<FormatArg> args);

template <class... Args>
Error errorf(std::string_view fmt, const Args&... args) {
  return errorfArgs(fmt, {FormatArg(args)...});
}

}  // namespace darvia
