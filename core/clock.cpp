#include "core/clock.h"

#include <mutex>

#include "core/threads.h"

namespace darvia {

namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::time_point_cast<Duration>(SteadyClock::now()); }
  void sleepFor(Duration d) override { darvia::sleepFor(d); }
  bool waitUntil(TimePoint deadline, const std::function<bool()>& ready) override {
    UniqueLock lock(mu_);
    return cv_.wait_until(lock, deadline, ready);
  }
  void wait(const std::function<bool()>& ready) override {
    UniqueLock lock(mu_);
    cv_.wait(lock, ready);
  }
  void notify() override {
    // Taking the lock orders the change before any waiter's next look at ready().
    { std::lock_guard lock(mu_); }
    cv_.notify_all();
  }
  Error spawn(std::function<void()> task) override {
    // The one place where the refusal of a thread turns into an error value.
    try {
      Thread(std::move(task)).detach();
    } catch (const ThreadRefused& e) {
      return Error::msg(e.what());
    }
    return {};
  }

 private:
  Mutex mu_;
  CondVar cv_;
};

}  // namespace

Clock& systemClock() {
  static SystemClock* clock = new SystemClock();  // never destroyed: detached tasks may outlive main
  return *clock;
}

}  // namespace darvia
