#pragma once
// Threads and locks on Win32 (core/threads.h). Each type keeps the system object's storage in a
// pointer-sized slot (SRWLOCK, CONDITION_VARIABLE), so no Windows header reaches portable code;
// an all-zero slot is the object's initial state, so a Mutex or CondVar needs no construction at
// run time (a function-local static Mutex takes no initialisation guard).
#include <chrono>
#include <functional>
#include <mutex>

#include "core/steady_clock.h"

namespace darvia {

class CondVar;

// An exclusive, non-recursive lock.
class Mutex {
 public:
  constexpr Mutex() noexcept = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept;
  bool try_lock() noexcept;
  void unlock() noexcept;

 private:
  friend class CondVar;
  void* slot_ = nullptr;
};

// A Mutex held for a scope, which may let it go and take it again in between (what a CondVar's wait
// needs). Unlike std::unique_lock it neither defers nor adopts, so it has no misuse to throw at.
class UniqueLock {
 public:
  explicit UniqueLock(Mutex& m) noexcept : mutex_(&m) { lock(); }
  ~UniqueLock() {
    if (owns_) mutex_->unlock();
  }
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  // Of a lock already held (lock) or not held (unlock): nothing.
  void lock() noexcept {
    if (!owns_) mutex_->lock();
    owns_ = true;
  }
  void unlock() noexcept {
    if (owns_) mutex_->unlock();
    owns_ = false;
  }
  bool owns_lock() const noexcept { return owns_; }
  Mutex* mutex() const noexcept { return mutex_; }

 private:
  Mutex* mutex_;
  bool owns_ = false;
};

// Waits under a UniqueLock; wakeups may be spurious, as with std::condition_variable.
class CondVar {
 public:
  constexpr CondVar() noexcept = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void notify_one() noexcept;
  void notify_all() noexcept;

  void wait(UniqueLock& lock);
  template <class Ready>
  void wait(UniqueLock& lock, Ready ready) {
    while (!ready()) wait(lock);
  }
  // Waits until ready() or the deadline; the last ready().
  template <class C, class D, class Ready>
  bool wait_until(UniqueLock& lock, const std::chrono::time_point<C, D>& deadline, Ready ready) {
    while (!ready()) {
      const auto now = C::now();
      if (now >= deadline) return ready();
      waitAtMost(lock, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
    return true;
  }
  template <class R, class P, class Ready>
  bool wait_for(UniqueLock& lock, const std::chrono::duration<R, P>& d, Ready ready) {
    return wait_until(lock, SteadyClock::now() + d, ready);
  }

 private:
  void waitAtMost(UniqueLock& lock, std::chrono::milliseconds d);
  void* slot_ = nullptr;
};

// A thread running one task. As with std::thread, one still joinable when destroyed or assigned
// over ends the program: join() or detach() it first. join() and detach() of a thread that is not
// joinable do nothing.
class Thread {
 public:
  Thread() noexcept = default;
  // Starts the task; throws ThreadRefused when the system refuses a thread.
  explicit Thread(std::function<void()> task);
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool joinable() const noexcept { return handle_ != nullptr; }
  void join();
  void detach();

 private:
  void* handle_ = nullptr;
};

// Pauses the calling thread for at least d.
void sleepFor(std::chrono::nanoseconds d);

}  // namespace darvia
