#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/channel.h"
#include "core/virtual_clock.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;

TEST(VirtualClock, SleepMovesTimeWithoutRealWaiting) {
  VirtualClock clock;
  VirtualClock::Actor me(clock);
  const auto realStart = std::chrono::steady_clock::now();
  const auto t0 = clock.now();
  clock.sleepFor(240s);
  clock.sleepFor(3s);
  EXPECT_EQ(clock.now() - t0, 243s);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, 5s);
}

TEST(VirtualClock, TimeWaitsForEverySpawnedTask) {
  // A task that exits at virtual 5 s must have its result seen by a waiter with a 20 s limit:
  // time may not run ahead to 20 s while the task still has work to do at 5 s.
  for (int round = 0; round < 200; ++round) {
    VirtualClock clock;
    Channel<int> ch(clock);
    std::optional<int> got;
    Clock::Duration at{};
    {
      VirtualClock::Actor me(clock);
      const auto t0 = clock.now();
      ASSERT_FALSE(clock.spawn([&] {
        clock.sleepFor(5s);
        ch.offer(7);
      }));
      got = ch.takeFor(20s);
      at = clock.now() - t0;
    }
    ASSERT_EQ(got, 7) << "round " << round;
    ASSERT_EQ(at, 5s) << "round " << round;
  }
}

TEST(VirtualClock, TimedWaitEndsAtItsDeadlineWhenNothingComes) {
  VirtualClock clock;
  VirtualClock::Actor me(clock);
  Channel<int> ch(clock);
  std::atomic<bool> release{false};
  ASSERT_FALSE(
      clock.spawn([&] { clock.wait([&] { return release.load(); }); }));  // a task that waits for ever
  const auto t0 = clock.now();
  EXPECT_EQ(ch.takeFor(20s), std::nullopt);
  EXPECT_EQ(clock.now() - t0, 20s);
  release = true;
  clock.notify();
}

TEST(VirtualClock, AnOutsideThreadCanAnswerAnUnboundedWait) {
  VirtualClock clock;
  Channel<bool> answers(clock);
  std::atomic<bool> result{false};
  ASSERT_FALSE(clock.spawn([&] { result = answers.take(); }));
  std::this_thread::sleep_for(20ms);  // the task is waiting now; no time passes meanwhile
  answers.offer(true);
  ASSERT_TRUE(clock.joinTasks());
  EXPECT_TRUE(result);
  EXPECT_EQ(clock.elapsed(), 0s);
}

TEST(Channel, CapacityOneOfferNeverWaits) {
  VirtualClock clock;
  Channel<bool> ch(clock);
  EXPECT_EQ(ch.tryTake(), std::nullopt);
  EXPECT_TRUE(ch.offer(true));
  EXPECT_FALSE(ch.offer(false));  // full: the new value is dropped
  EXPECT_EQ(ch.tryTake(), true);
  EXPECT_EQ(ch.tryTake(), std::nullopt);
}

TEST(Channel, ManySendersOneValueEach) {
  // Under contention exactly one of many concurrent offers lands per take.
  Clock& clock = systemClock();
  Channel<int> ch(clock);
  std::atomic<int> accepted{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i) senders.emplace_back([&, i] { accepted += ch.offer(i) ? 1 : 0; });
  for (auto& t : senders) t.join();
  EXPECT_EQ(accepted, 1);
  EXPECT_TRUE(ch.takeFor(1s).has_value());
  EXPECT_EQ(ch.takeFor(10ms), std::nullopt);
}

TEST(SystemClock, TakeForWakesOnOffer) {
  Clock& clock = systemClock();
  Channel<int> ch(clock);
  std::thread sender([&] {
    std::this_thread::sleep_for(20ms);
    ch.offer(3);
  });
  EXPECT_EQ(ch.takeFor(10s), 3);
  sender.join();
}

}  // namespace
}  // namespace darvia
