#pragma once
// A clock that keeps another clock's time, except that the system refuses every new task, as
// std::thread does when it cannot make one.
#include <functional>
#include <system_error>

#include "core/clock.h"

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
  void spawn(std::function<void()>) override { throw refusal(); }

  static std::system_error refusal() {
    return std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }

 private:
  Clock& inner_;
};

}  // namespace darvia::testing
