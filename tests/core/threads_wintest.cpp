// The Win32 threads, locks and condition variables the program runs on (core/threads_win.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "core/threads.h"

namespace darvia {
namespace {

TEST(Thread, RunsItsTaskAndJoinWaitsForTheEnd) {
  int value = 0;
  Thread t([&value] {
    sleepFor(std::chrono::milliseconds(20));
    value = 42;
  });
  EXPECT_TRUE(t.joinable());
  t.join();
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(t.joinable());
}

TEST(Thread, MovesItsThreadToTheNewOwnerAndDetachedOnesStillRun) {
  Mutex mu;
  CondVar cv;
  int ended = 0;
  Thread first([&] {
    std::lock_guard lock(mu);
    ++ended;
    cv.notify_all();
  });
  Thread second = std::move(first);
  EXPECT_FALSE(first.joinable());
  ASSERT_TRUE(second.joinable());
  second.detach();
  EXPECT_FALSE(second.joinable());
  Thread third;
  third = Thread([&] {
    std::lock_guard lock(mu);
    ++ended;
    cv.notify_all();
  });
  third.join();
  UniqueLock lock(mu);
  EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return ended == 2; }));
}

TEST(Mutex, KeepsEveryChangeWholeAcrossThreads) {
  Mutex mu;
  long counter = 0;  // not atomic: only the lock keeps the increments apart
  std::vector<Thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        std::lock_guard lock(mu);
        counter = counter + 1;
      }
    });
  }
  for (Thread& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(Mutex, TryLockFailsWhileAnotherThreadHoldsIt) {
  Mutex mu;
  bool gotIt = true;
  {
    std::lock_guard lock(mu);
    Thread([&] { gotIt = mu.try_lock(); }).join();
  }
  EXPECT_FALSE(gotIt);
  Thread([&] {
    gotIt = mu.try_lock();
    if (gotIt) mu.unlock();
  }).join();
  EXPECT_TRUE(gotIt);
}

// A thread that sets `flag` a moment later, under the lock, and wakes one waiter.
Thread settingLater(Mutex& mu, CondVar& cv, bool& flag) {
  return Thread([&mu, &cv, &flag] {
    sleepFor(std::chrono::milliseconds(20));
    {
      std::lock_guard lock(mu);
      flag = true;
    }
    cv.notify_one();
  });
}

TEST(CondVar, WakesTheWaiterWhenTheConditionHolds) {
  Mutex mu;
  CondVar cv;
  bool ready = false;
  Thread producer = settingLater(mu, cv, ready);
  {
    UniqueLock lock(mu);
    cv.wait(lock, [&] { return ready; });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(lock.owns_lock());
  }
  producer.join();
}

TEST(CondVar, TimedWaitsGiveTheConditionAtTheEnd) {
  Mutex mu;
  CondVar cv;
  UniqueLock lock(mu);
  // Nobody makes it true: the deadline ends the wait, with the lock held again.
  EXPECT_FALSE(cv.wait_until(lock, SteadyClock::now() + std::chrono::milliseconds(30), [] { return false; }));
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(0), [] { return false; }));
  // Already true, even with the deadline passed.
  EXPECT_TRUE(cv.wait_until(lock, SteadyClock::now() - std::chrono::seconds(1), [] { return true; }));
}

TEST(CondVar, WaitsWithoutEndUntilNotifiedEvenWithTheLatestDeadline) {
  Mutex mu;
  CondVar cv;
  bool ready = false;
  Thread producer = settingLater(mu, cv, ready);
  UniqueLock lock(mu);
  EXPECT_TRUE(cv.wait_until(lock, SteadyClock::time_point::max(), [&] { return ready; }));
  lock.unlock();
  producer.join();
}

}  // namespace
}  // namespace darvia
