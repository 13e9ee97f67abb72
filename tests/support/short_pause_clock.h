#pragma once
// The machine's clock with every pause shortened: deadlines and waits for a condition stay in real
// time, so every limit keeps its meaning, but fixed pauses between polls take a tenth. For runs
// against real processes, where a virtual clock would let limits pass before anything happened.
#include "core/clock.h"

namespace darvia::testing {

class ShortPauseClock final : public Clock {
 public:
  TimePoint now() override { return systemClock().now(); }
  void sleepFor(Duration d) override { systemClock().sleepFor(d / 10); }
  bool waitUntil(TimePoint deadline, const std::function<bool()>& ready) override {
    return systemClock().waitUntil(deadline, ready);
  }
  void wait(const std::function<bool()>& ready) override { systemClock().wait(ready); }
  void notify() override { systemClock().notify(); }
  Error spawn(std::function<void()> task) override { return systemClock().spawn(std::move(task)); }
};

}  // namespace darvia::testing
