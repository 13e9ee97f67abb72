#include "platform/bind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/recording_window.h"

namespace darvia {
namespace {

using darvia::testing::RecordingWindow;
using json = darvia::Json;

// What the binding may and may not take, decided at compile time.
bool plainFunction(bool) { return true; }
// With two call operators there is no single parameter list to decode the arguments against.
struct Overloaded {
  void operator()(int) const {}
  void operator()(std::string) const {}
};
static_assert(BindableFunction<decltype(&plainFunction)>);
// noexcept is part of a function's type since C++17, and so is the missing const of a mutable
// lambda's call operator below. Each form needs to be recognised in its own right.
static_assert(BindableFunction<decltype([](const std::string&, std::int64_t, double, bool) noexcept {})>);
static_assert(BindableFunction<decltype([]() -> Result<std::map<std::string, std::string>> { return {}; })>);
static_assert(BindableFunction<decltype([]() mutable -> Error { return {}; })>);
// json is accepted as a result but refused as a parameter further down.
static_assert(BindableFunction<decltype([]() { return json::object(); })>);
static_assert(!BindableFunction<decltype([](auto) {})>, "generic: no fixed parameter types");
static_assert(!BindableFunction<Overloaded>);
static_assert(!BindableFunction<decltype([]() { return std::pair<int, Error>(); })>, "not a result form");
static_assert(!BindableFunction<decltype([]() { return std::pair<int, int>(); })>, "two values");
// A string literal returns as const char*, which is refused; the function has to return
// std::string, as "text" does below.
static_assert(!BindableFunction<decltype([]() { return "text"; })>);
static_assert(!BindableFunction<decltype([](float) {})>);
// char is refused although it is an integral type. std::uint8_t, a distinct type, is accepted as a
// number in DecodesEachParameterType.
static_assert(!BindableFunction<decltype([](char) {})>);
static_assert(!BindableFunction<decltype([](std::vector<int>) {})>);
static_assert(!BindableFunction<decltype([](json) {})>);
// A type that cannot be called must make the concept false, not stop the compilation.
static_assert(!BindableFunction<int>);

class BindTyped : public ::testing::Test {
 protected:
  RecordingWindow window;
  // Counted inside the bound functions, which lets a test prove that a rejected call never reached
  // its function.
  int runs = 0;
};

// Arguments that fit reach the function with their values.
TEST_F(BindTyped, DecodesEachParameterType) {
  std::string gotText;
  std::int64_t gotBig = 0;
  double gotReal = 0;
  bool gotFlag = false;
  std::uint8_t gotSmall = 0;
  // bindTyped returns an error that tests true on failure, so ASSERT_FALSE means the binding was
  // accepted.
  ASSERT_FALSE(
      bindTyped(window, "f",
                [&](const std::string& text, std::int64_t big, double real, bool flag, std::uint8_t small) {
                  ++runs;
                  gotText = text;
                  gotBig = big;
                  gotReal = real;
                  gotFlag = flag;
                  gotSmall = small;
                }));
  auto r = window.call("f", json::parse(R"(["ä \" \u2028", -9007199254740993, 3, true, 255])"));
  ASSERT_TRUE(r.ok()) << r.err.message();
  // A function without a result answers with JSON null.
  EXPECT_EQ(r.value, json(nullptr));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(gotText, "ä \" \u2028");
  EXPECT_EQ(gotBig, -9007199254740993);
  EXPECT_EQ(gotReal, 3.0);  // an integral JSON number fits a double
  EXPECT_TRUE(gotFlag);
  EXPECT_EQ(gotSmall, 255);
}

// A misfit in number or JSON type rejects the call without running the function.
TEST_F(BindTyped, RejectsMisfitsWithoutRunning) {
  // The cases below each depart from a call that would fit this signature, such as [true, "a", 1,
  // 2.5].
  ASSERT_FALSE(bindTyped(window, "f", [&](bool, const std::string&, std::uint16_t, double) { ++runs; }));
  // Integers are judged by how the JSON number is written: 1.0 parses as a real and is refused for
  // an integer parameter, though its value is whole. 65536 is one more than 16 bits can hold.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"no arguments", "[]"},
      {"one too few", R"([true, "a", 1])"},
      {"one too many", R"([true, "a", 1, 2.5, null])"},
      {"not an array", R"({"0": true})"},
      {"null instead of the array", "null"},
      {"number for bool", R"([1, "a", 1, 2.5])"},
      {"string for bool", R"(["true", "a", 1, 2.5])"},
      {"number for string", R"([true, 7, 1, 2.5])"},
      {"null for string", R"([true, null, 1, 2.5])"},
      {"fraction for integer", R"([true, "a", 1.5, 2.5])"},
      {"integer written as a real", R"([true, "a", 1.0, 2.5])"},
      {"negative for unsigned", R"([true, "a", -1, 2.5])"},
      {"too large for 16 bits", R"([true, "a", 65536, 2.5])"},
      {"bool for integer", R"([true, "a", true, 2.5])"},
      {"string for double", R"([true, "a", 1, "2.5"])"},
      {"array for double", R"([true, "a", 1, [2.5]])"},
  };
  for (const auto& [what, args] : cases) {
    auto r = window.call("f", json::parse(args));
    EXPECT_FALSE(r.ok()) << what;
    // The rejection must carry the bound name, so that the caller can tell which function refused
    // its arguments.
    EXPECT_NE(r.err.message().find("f:"), std::string::npos) << what << ": " << r.err.message();
  }
  EXPECT_EQ(runs, 0);
  // The same binding still works after all the rejections, here with an empty string and the
  // largest 16-bit value, 65535.
  EXPECT_TRUE(window.call("f", json::parse(R"([false, "", 65535, -0.5])")).ok());
  EXPECT_EQ(runs, 1);
}

TEST_F(BindTyped, NumbersAtTheEdgesOfTheirType) {
  std::int64_t got = 0;
  ASSERT_FALSE(bindTyped(window, "i64", [&](std::int64_t v) { got = v; }));
  EXPECT_TRUE(window.call("i64", json::parse("[-9223372036854775808]")).ok());
  EXPECT_EQ(got, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(window.call("i64", json::parse("[9223372036854775807]")).ok());
  EXPECT_EQ(got, std::numeric_limits<std::int64_t>::max());
  // 2^63 is one above the signed maximum. The parser stores it as an unsigned 64-bit number, and a
  // plain cast would turn it into the minimum, so the range has to be checked first.
  EXPECT_FALSE(window.call("i64", json::parse("[9223372036854775808]")).ok());
  // 1e300 parses as a real; casting it to an integer would be undefined behaviour.
  EXPECT_FALSE(window.call("i64", json::parse("[1e300]")).ok());

  std::uint64_t gotU = 0;
  ASSERT_FALSE(bindTyped(window, "u64", [&](std::uint64_t v) { gotU = v; }));
  EXPECT_TRUE(window.call("u64", json::parse("[18446744073709551615]")).ok());
  EXPECT_EQ(gotU, std::numeric_limits<std::uint64_t>::max());
  // Converted without a check, -1 would wrap to 18446744073709551615, the very maximum accepted
  // above.
  EXPECT_FALSE(window.call("u64", json::parse("[-1]")).ok());
}

// The result forms: none, a value, an error, a value or an error.
TEST_F(BindTyped, ResultsBecomeJsonOrRejections) {
  ASSERT_FALSE(bindTyped(window, "flag", [] { return true; }));
  ASSERT_FALSE(bindTyped(window, "count", [] { return -3; }));
  ASSERT_FALSE(bindTyped(window, "text", [] { return std::string("a\u2029b"); }));
  ASSERT_FALSE(bindTyped(window, "record", [] {
    return std::map<std::string, std::string>{{"version", "1.4"}, {"installed", "false"}};
  }));
  ASSERT_FALSE(bindTyped(window, "fails", []() -> Error { return Error::msg("non riuscito"); }));
  ASSERT_FALSE(bindTyped(window, "failsQuietly", []() -> Error { return Error::msg(""); }));
  ASSERT_FALSE(bindTyped(window, "succeeds", []() -> Error { return {}; }));
  // One function covers both outcomes of a Result: true returns the string, false the error. %w
  // puts the cause's text into the message, giving "rifiutato: causa".
  ASSERT_FALSE(bindTyped(window, "maybe", [](bool ok) -> Result<std::string> {
    if (ok) return std::string("sì");
    return errorf("rifiutato: %w", Error::msg("causa"));
  }));

  EXPECT_EQ(window.call("flag", json::array()).value, json(true));
  EXPECT_EQ(window.call("count", json::array()).value, json(-3));
  EXPECT_EQ(window.call("text", json::array()).value, json("a\u2029b"));
  EXPECT_EQ(window.call("record", json::array()).value,
            json::parse(R"({"version":"1.4","installed":"false"})"));

  auto failed = window.call("fails", json::array());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.err.message(), "non riuscito");
  auto quiet = window.call("failsQuietly", json::array());
  // Rejection has to depend on whether an error is present, not on its message being non-empty.
  ASSERT_FALSE(quiet.ok());  // an error without text still rejects
  EXPECT_EQ(quiet.err.message(), "");
  auto fine = window.call("succeeds", json::array());
  ASSERT_TRUE(fine.ok());
  // An empty Error counts as success and, like a function without a result, yields null.
  EXPECT_EQ(fine.value, json(nullptr));

  EXPECT_EQ(window.call("maybe", json::parse("[true]")).value, json("sì"));
  auto refused = window.call("maybe", json::parse("[false]"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err.message(), "rifiutato: causa");
}

// The window takes a name once. Its error for the second binding must come back through bindTyped
// and not be swallowed.
TEST_F(BindTyped, PassesOnTheWindowsRefusal) {
  ASSERT_FALSE(bindTyped(window, "dInfo", [] {}));
  EXPECT_TRUE(bindTyped(window, "dInfo", [] {}));
}

// A function object keeps its own state across calls (it is stored, not copied per call).
TEST_F(BindTyped, StatefulFunctionObjectKeepsItsState) {
  ASSERT_FALSE(bindTyped(window, "next", [n = 0]() mutable { return ++n; }));
  EXPECT_EQ(window.call("next", json::array()).value, json(1));
  // A fresh copy for each call would start again at n = 0 and return 1 a second time.
  EXPECT_EQ(window.call("next", json::array()).value, json(2));
}

}  // namespace
}  // namespace darvia
