#include "core/virtual_clock.h"

#include <cstdio>
#include <cstdlib>

#include "core/threads.h"

namespace darvia {

VirtualClock::VirtualClock() : start_(TimePoint(std::chrono::hours(1000))), now_(start_) {}

VirtualClock::~VirtualClock() {
  // Detached tasks still use this object, so it must not be destroyed before they end; after 30
  // real seconds the process aborts instead.
  if (!joinTasks(std::chrono::seconds(30))) {
    std::fprintf(stderr, "VirtualClock: a spawned task never ended\n");
    std::abort();
  }
}

Clock::TimePoint VirtualClock::now() {
  std::lock_guard lock(mu_);
  return now_;
}

Clock::Duration VirtualClock::elapsed() {
  std::lock_guard lock(mu_);
  return now_ - start_;
}

void VirtualClock::bumpLocked() {
  ++gen_;
  checked_ = 0;
  cv_.notify_all();
}

bool VirtualClock::waitLocked(UniqueLock& lock, TimePoint deadline, const std::function<bool()>& ready) {
  ++waiting_;
  auto slot = deadlines_.insert(deadline);
  unsigned long seen = gen_ - 1;  // not yet looked at the current generation
  bool result = false;
  for (;;) {
    if (ready()) {
      result = true;
      break;
    }
    if (now_ >= deadline) break;
    if (seen != gen_) {
      seen = gen_;
      ++checked_;
    }
    if (waiting_ == actors_ && checked_ == waiting_ && *deadlines_.begin() != kForever) {
      now_ = std::max(now_, *deadlines_.begin());
      bumpLocked();
      continue;
    }
    cv_.wait(lock);
  }
  if (seen == gen_) --checked_;
  deadlines_.erase(slot);
  --waiting_;
  cv_.notify_all();
  return result;
}

void VirtualClock::sleepFor(Duration d) {
  UniqueLock lock(mu_);
  const TimePoint until = now_ + std::max(d, Duration::zero());
  waitLocked(lock, until, [] { return false; });
}

bool VirtualClock::waitUntil(TimePoint deadline, const std::function<bool()>& ready) {
  UniqueLock lock(mu_);
  return waitLocked(lock, deadline, ready);
}

void VirtualClock::wait(const std::function<bool()>& ready) {
  UniqueLock lock(mu_);
  waitLocked(lock, kForever, ready);
}

void VirtualClock::notify() {
  std::lock_guard lock(mu_);
  bumpLocked();
}

Error VirtualClock::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    ++actors_;
    ++spawned_;
  }
  try {
    Thread([this, task = std::move(task)] {
      task();
      std::lock_guard lock(mu_);
      --actors_;
      --spawned_;
      bumpLocked();
    }).detach();
  } catch (const ThreadRefused& e) {
    std::lock_guard lock(mu_);
    --actors_;
    --spawned_;
    bumpLocked();
    return Error::msg(e.what());
  }
  return {};
}

bool VirtualClock::joinTasks(std::chrono::milliseconds realLimit) {
  UniqueLock lock(mu_);
  return cv_.wait_for(lock, realLimit, [this] { return spawned_ == 0; });
}

VirtualClock::Actor::Actor(VirtualClock& c) : clock_(c) {
  std::lock_guard lock(clock_.mu_);
  ++clock_.actors_;
}

VirtualClock::Actor::~Actor() {
  std::lock_guard lock(clock_.mu_);
  --clock_.actors_;
  clock_.bumpLocked();
}

}  // namespace darvia
