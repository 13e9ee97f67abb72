#pragma once
// A deterministic clock for tests. Time stands still while any task the clock knows is running,
// and jumps to the next deadline once every known task waits on the clock. Known tasks are the
// tasks started with spawn() and the threads inside an Actor scope (usually the test's own
// thread). Threads the clock does not know may call notify() and read now(), but should not wait.
#include <mutex>
#include <set>

#include "core/clock.h"
#include "core/threads.h"

namespace darvia {

class VirtualClock final : public Clock {
 public:
  VirtualClock();
  ~VirtualClock() override;  // waits for the tasks spawned through it

  TimePoint now() override;
  void sleepFor(Duration d) override;
  bool waitUntil(TimePoint deadline, const std::function<bool()>& ready) override;
  void wait(const std::function<bool()>& ready) override;
  void notify() override;
  [[nodiscard]] Error spawn(std::function<void()> task) override;

  // How far virtual time has moved since construction.
  Duration elapsed();
  // Blocks the calling (unknown) thread until every spawned task has ended. Returns false when
  // that has not happened within the given real time (a hung task), so tests fail instead of hanging.
  bool joinTasks(std::chrono::milliseconds realLimit = std::chrono::seconds(10));

  // Makes the current thread a known task for the scope's lifetime.
  class Actor {
   public:
    explicit Actor(VirtualClock& c);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

   private:
    VirtualClock& clock_;
  };

 private:
  static constexpr TimePoint kForever = TimePoint::max();
  bool waitLocked(UniqueLock& lock, TimePoint deadline, const std::function<bool()>& ready);
  void bumpLocked();

  Mutex mu_;
  CondVar cv_;
  TimePoint start_;
  TimePoint now_;
  int actors_ = 0;
  int waiting_ = 0;
  int spawned_ = 0;
  // Notifications and time jumps bump the generation; time may only move once every waiting task
  // has looked at its condition again since the last bump.
  unsigned long gen_ = 0;
  int checked_ = 0;
  std::multiset<TimePoint> deadlines_;
};

}  // namespace darvia
