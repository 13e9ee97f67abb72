#include "core/steady_clock.h"

#include <windows.h>

namespace darvia {

namespace {

// Counts per second; fixed at boot, and never 0 on Windows XP or later.
long long counterFrequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

}  // namespace

SteadyClock::time_point SteadyClock::now() noexcept {
  static const long long frequency = counterFrequency();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  // Whole seconds and the rest apart, so that the product does not overflow.
  constexpr long long kNano = 1'000'000'000;
  const long long seconds = c.QuadPart / frequency;
  const long long rest = c.QuadPart % frequency;
  return time_point(duration(seconds * kNano + rest * kNano / frequency));
}

}  // namespace darvia
