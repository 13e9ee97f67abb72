// The monotonic time the program's deadlines are measured on (core/steady_clock_win.cpp).
#include "core/steady_clock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

namespace darvia {
namespace {

using namespace std::chrono_literals;

// The performance counter's time in nanoseconds, read independently of the clock under test.
std::chrono::nanoseconds counterNow() {
  LARGE_INTEGER c;
  LARGE_INTEGER f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return std::chrono::nanoseconds(
      static_cast<long long>(static_cast<double>(c.QuadPart) * 1e9 / static_cast<double>(f.QuadPart)));
}

// The counter's time, not the wall clock's: a clock read from the system time would stand some
// 50 years (since 1970) away from the counter, which starts at boot.
TEST(SteadyClock, ReadsThePerformanceCounter) {
  const auto before = counterNow();
  const auto t = SteadyClock::now().time_since_epoch();
  const auto after = counterNow();
  EXPECT_GE(t, before - 1ms);
  EXPECT_LE(t, after + 1ms);
}

TEST(SteadyClock, NeverGoesBackAndFollowsAPause) {
  SteadyClock::time_point last = SteadyClock::now();
  for (int i = 0; i < 10000; ++i) {
    const SteadyClock::time_point t = SteadyClock::now();
    ASSERT_GE(t, last);
    last = t;
  }
  const SteadyClock::time_point start = SteadyClock::now();
  Sleep(50);
  EXPECT_GE(SteadyClock::now() - start, 40ms);  // Sleep's tick may end a little early
}

}  // namespace
}  // namespace darvia
