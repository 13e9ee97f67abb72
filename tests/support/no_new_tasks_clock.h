#pragma once
// A clock that keeps another clock's time, except that the system refuses every new task, as
// Thread does when it cannot make one.
#include <functional>

#include "core/clock.h"
#include "core/threads.h"

namespace darvia::testing {

class NoNewTasksClock final : public Clock {
 public:
  explicit NoNewTasksClock(Clock& inner) : inner_(inner) {}
  TimePoint now() override { return inner_.now(); }
  void sleepFor(Duration d) override { inner_.sleepFor(d); }
  bool waitUntil(TimePoint deadline, const std::function<bool()>& ready) override {
    return inner_.waitUntil(deadline, ready);
  }
  void wait(const std::function<bool()>& ready) override { inner_.wait(ready); }
  void notify() override { inner_.notify(); }
  Error spawn(std::function<void()>) override { return Error::msg(refusal().what()); }

  static ThreadRefused refusal() { return ThreadRefused("Resource temporarily unavailable"); }

 private:
  Clock& inner_;
};

}  // namespace darvia::testing
