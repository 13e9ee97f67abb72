#include "core/steady_clock.h"

namespace darvia {

SteadyClock::time_point SteadyClock::now() noexcept {
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

}  // namespace darvia
