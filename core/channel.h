#pragma once
// A channel of capacity 1: a sender offers a value without ever waiting; a receiver takes it
// without waiting, or waits for it (optionally bounded) on a Clock.
#include <mutex>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "core/threads.h"

namespace darvia {

template <class T>
class Channel {
 public:
  explicit Channel(Clock& clock) : clock_(clock) {}

  // Stores the value when the channel is empty; drops it and returns false when it is full.
  bool offer(T value) {
    {
      std::lock_guard lock(mu_);
      if (slot_) return false;
      slot_ = std::move(value);
    }
    clock_.notify();
    return true;
  }

  std::optional<T> tryTake() {
    std::lock_guard lock(mu_);
    return std::exchange(slot_, std::nullopt);
  }

  // Waits with no limit for a value.
  T take() {
    for (;;) {
      clock_.wait([this] { return hasValue(); });
      if (auto v = tryTake()) return std::move(*v);
    }
  }

  // Waits at most d; no value when the time ran out first.
  std::optional<T> takeFor(Clock::Duration d) {
    const auto deadline = clock_.now() + d;
    for (;;) {
      const bool ready = clock_.waitUntil(deadline, [this] { return hasValue(); });
      if (auto v = tryTake()) return v;
      if (!ready) return std::nullopt;
    }
  }

 private:
  bool hasValue() {
    std::lock_guard lock(mu_);
    return slot_.has_value();
  }

  Clock& clock_;
  Mutex mu_;
  std::optional<T> slot_;
};

}  // namespace darvia
