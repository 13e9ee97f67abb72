#pragma once
// The clock seam: monotonic time, sleeping, bounded waits and starting background tasks.
// Everything in the program that waits or pauses goes through a Clock, so that tests can run
// minutes of schedule in milliseconds on a VirtualClock (core/virtual_clock.h).
#include <chrono>
#include <functional>

#include "core/error.h"
#include "core/steady_clock.h"

namespace darvia {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<SteadyClock, Duration>;

  virtual ~Clock() = default;

  virtual TimePoint now() = 0;
  virtual void sleepFor(Duration d) = 0;

  // Blocks until ready() returns true or the deadline has passed; returns the last ready().
  // ready() is evaluated under the clock's own lock: it may take other locks, but must not call
  // back into the clock. Whoever changes what ready() reads calls notify() afterwards.
  virtual bool waitUntil(TimePoint deadline, const std::function<bool()>& ready) = 0;
  // Like waitUntil with no deadline.
  virtual void wait(const std::function<bool()>& ready) = 0;
  virtual void notify() = 0;

  // Starts a task of its own (a detached thread). The clock knows about it, so a virtual clock
  // only moves time forward while every task it knows is waiting on it. An error, with the
  // system's reason, when the system refuses a thread: the task is then not run.
  [[nodiscard]] virtual Error spawn(std::function<void()> task) = 0;

  bool waitFor(Duration d, const std::function<bool()>& ready) { return waitUntil(now() + d, ready); }
};

// The real, monotonic clock of the machine.
Clock& systemClock();

}  // namespace darvia
