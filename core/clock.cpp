#include "core/clock.h"

#include <exception>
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
    // Where the refusal of a thread (or of the memory for its task) turns into an error value, so
    // that it never unwinds through the callers, some of them built without exception support.
    try {
      Thread(std::move(task)).detach();
    } catch (const std::exception& e) {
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
