#include "core/format.h"

#include <gtest/gtest.h>

#include <chrono>

namespace darvia {
namespace {

using namespace std::chrono_literals;

TEST(FormatDuration, ShortFormWithUnitLetters) {
  struct Case {
    std::chrono::nanoseconds d;
    const char* want;
  } cases[] = {
      {0s, "0s"},       {15s, "15s"},   {20s, "20s"},      {45s, "45s"},      {60s, "1m0s"},
      {90s, "1m30s"},   {240s, "4m0s"}, {600s, "10m0s"},   {3600s, "1h0m0s"}, {500ms, "500ms"},
      {1500ms, "1.5s"}, {-15s, "-15s"}, {3723s, "1h2m3s"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.d), c.want) << c.want;
}

// The extremes of the type: the most negative duration has no positive counterpart to negate to.
TEST(FormatDuration, ExtremesOfTheRange) {
  // The minimum is -9223372036854775808 ns. Its 9223372036 whole seconds are 2562047 hours and
  // 2836 s, which is 47m16s, and the other nine digits become the fraction. The maximum ends in 7
  // because its magnitude is one less.
  EXPECT_EQ(formatDuration(std::chrono::nanoseconds::min()), "-2562047h47m16.854775808s");
  EXPECT_EQ(formatDuration(std::chrono::nanoseconds::max()), "2562047h47m16.854775807s");
  EXPECT_EQ(formatDuration(std::chrono::nanoseconds(-1)), "-1ns");
  EXPECT_EQ(formatDuration(-1500us), "-1500µs");
}

TEST(Format, VerbsAsTheLogAndMessagesUseThem) {
  const Error none;
  const Error boom = Error::msg("accesso negato");
  EXPECT_EQ(format("RustDesk già installato: %v", true), "RustDesk già installato: true");
  EXPECT_EQ(format("err=%v", none), "err=<nil>");
  EXPECT_EQ(format("err=%v", boom), "err=accesso negato");
  EXPECT_EQ(format("Download in corso, %d%%", 45), "Download in corso, 45%");
  EXPECT_EQ(format("file scaricato incompleto (%d di %d byte)", std::int64_t{10}, std::int64_t{20}),
            "file scaricato incompleto (10 di 20 byte)");
  EXPECT_EQ(format("RustDesk non ha risposto entro %s", 90s), "RustDesk non ha risposto entro 1m30s");
  EXPECT_EQ(format("%s  %s\r\n", "2024-03-07 09:05:41", "chiusura"), "2024-03-07 09:05:41  chiusura\r\n");
  EXPECT_EQ(format(""), "");
  EXPECT_EQ(format("%v %v", std::uint32_t{7}, false), "7 false");
}

// A bad format string must still give a line: the marker stands where the argument is missing,
// surplus arguments are appended, and a value of the wrong type is shown inside the marker.
TEST(Format, MismatchesAreVisibleNotFatal) {
  EXPECT_EQ(format("%s"), "%!s(MISSING)");
  EXPECT_EQ(format("a", 1), "a%!(EXTRA 1)");
  EXPECT_EQ(format("%d", "x"), "%!d(x)");
  EXPECT_EQ(format("100%"), "100%!(NOVERB)");
}

TEST(Quote, EscapesAsTheLogShowsThem) {
  struct Case {
    std::string in;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"a\"b", R"("a\"b")"},
      {"C:\\Program Files", R"("C:\\Program Files")"},
      {"riga1\nriga2", R"("riga1\nriga2")"},
      {"\r\t", R"("\r\t")"},
      {std::string("\x00\x01\x7f", 3), R"("\x00\x01\x7f")"},
      {"già · ok", "\"già · ok\""},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"a\xe2\x80\xa8"
       "b",
       R"("a\u2028b")"},
      {"\xc2\x85", R"("\u0085")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want) << c.want;
  EXPECT_EQ(format("firma: signer=%q offline=%v err=%v", "Purslane Ltd", false, Error{}),
            "firma: signer=\"Purslane Ltd\" offline=false err=<nil>");
}

TEST(Errorf, PercentWWrapsAndKeepsTheCauseReachable) {
  const Error cause = Error::windows(12002, "timeout");
  const Error err = errorf("non riesco a contattare GitHub: %w", cause);
  EXPECT_EQ(err.message(), "non riesco a contattare GitHub: timeout");
  EXPECT_EQ(err.cause().message(), "timeout");
  // The code is found through the wrap, although the outer error was made from text alone.
  EXPECT_EQ(windowsCodeOf(err), 12002u);
  const Error plain = errorf("GitHub ha risposto %s", "403 Forbidden");
  EXPECT_FALSE(plain.cause());
  EXPECT_EQ(plain.message(), "GitHub ha risposto 403 Forbidden");
}

}  // namespace
}  // namespace darvia
