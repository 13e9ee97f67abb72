#pragma once
// The machine's monotonic time, which every deadline and pause of the program is measured on.
// Not std::chrono::steady_clock: in MinGW-w64's win32 thread model, which the release is built
// with, that one reads the wall clock (gettimeofday), which jumps whenever the system time is set.
// On Windows it is the performance counter (what the posix model's steady_clock reads too);
// natively it is std::chrono::steady_clock.
#include <chrono>

namespace darvia {

struct SteadyClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<SteadyClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

}  // namespace darvia
