#include "platform/engine_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/virtual_clock.h"
#include "platform/engine_attempts.h"

namespace darvia {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kElementNotFound = 0x80070490;
constexpr std::uint32_t kInvalidState = 0x8007139F;

const char* name(Recovery r) {
  switch (r) {
    case Recovery::Ignore:
      return "ignore";
    case Recovery::Reload:
      return "reload";
    case Recovery::Restart:
      return "restart";
    case Recovery::GiveUp:
      return "give up";
  }
  return "?";
}

// One table through three attempts: the renderer gone is reloaded, the browser gone restarted, a
// utility process left alone; the attempt after the last gives up, and from then on every failure,
// of any kind, a failed restart too, is ignored.
TEST(EngineRecovery, SpendsItsAttemptsThenGivesUpAndIgnoresEverythingAfter) {
  VirtualClock clock;
  EngineRecovery recovery(clock);
  const struct {
    int kind;  // -1: a restart that failed
    Recovery expected;
  } steps[] = {
      {1, Recovery::Reload}, {0, Recovery::Restart}, {4, Recovery::Ignore},
      {1, Recovery::Reload}, {1, Recovery::GiveUp},  {1, Recovery::Ignore},
      {0, Recovery::Ignore}, {-1, Recovery::Ignore}, {2, Recovery::Ignore},
  };
  int at = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(at++);
    const Recovery got =
        step.kind < 0 ? recovery.restartFailed(kElementNotFound) : recovery.failed(step.kind);
    EXPECT_STREQ(name(got), name(step.expected));
    EXPECT_EQ(recovery.lost(), at >= 5);
  }
}

// Restarts wait between attempts, longer each time; a restart that fails for good (the data folder
// in use with other options) gives up at once, with attempts left.
TEST(EngineRecovery, RestartsPauseLongerEachTimeAndStopAtOnceOnAFinalFailure) {
  VirtualClock clock;
  EngineRecovery recovery(clock);
  ASSERT_EQ(recovery.failed(0), Recovery::Restart);
  EXPECT_EQ(recovery.restartPause(), 1s);
  ASSERT_EQ(recovery.restartFailed(kElementNotFound), Recovery::Restart);
  EXPECT_EQ(recovery.restartPause(), 2s);
  ASSERT_EQ(recovery.restartFailed(kElementNotFound), Recovery::Restart);
  EXPECT_EQ(recovery.restartPause(), 4s);
  EXPECT_EQ(recovery.restartFailed(kElementNotFound), Recovery::GiveUp);

  EngineRecovery other(clock);
  ASSERT_EQ(other.failed(0), Recovery::Restart);
  EXPECT_EQ(other.restartFailed(kInvalidState), Recovery::GiveUp);
  EXPECT_TRUE(other.lost());
  EXPECT_EQ(other.failed(1), Recovery::Ignore);
}

// A renderer that stops answering is reported every few seconds while it lasts: the page is
// loaded again once it has not answered for 20 s, not before; reports far apart are separate
// spells, and a page loaded meanwhile starts the count again.
TEST(EngineRecovery, ARendererThatStaysUnresponsiveIsReloadedAfterABoundedWait) {
  VirtualClock clock;
  VirtualClock::Actor me(clock);
  const auto reportsEvery = [&](EngineRecovery& recovery, std::chrono::seconds gap, int count) {
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) {
      if (i > 0) clock.sleepFor(gap);
      got.push_back(name(recovery.failed(2)));
    }
    return got;
  };
  EngineRecovery steady(clock);
  EXPECT_EQ(reportsEvery(steady, 5s, 6),
            (std::vector<std::string>{"ignore", "ignore", "ignore", "ignore", "reload", "ignore"}));
  EngineRecovery spells(clock);
  EXPECT_EQ(reportsEvery(spells, 15s, 4), (std::vector<std::string>(4, "ignore")));
  EngineRecovery reloaded(clock);
  EXPECT_EQ(reportsEvery(reloaded, 5s, 3), (std::vector<std::string>(3, "ignore")));
  reloaded.pageLoaded();
  EXPECT_EQ(reportsEvery(reloaded, 5s, 4), (std::vector<std::string>(4, "ignore")));
  clock.sleepFor(5s);
  EXPECT_EQ(name(reloaded.failed(2)), std::string("reload"));
}

// A failed start of the engine is tried again after a pause growing from 250 ms to 8 s while the
// start's time limit allows, never after ERROR_INVALID_STATE or the other failures no retry mends.
TEST(EngineStartAttempts, RetriesTransientFailuresWithGrowingPausesWithinTheLimit) {
  VirtualClock clock;
  VirtualClock::Actor me(clock);
  EngineStartAttempts attempts(clock, 60s);
  std::vector<std::chrono::milliseconds> pauses;
  while (auto pause = attempts.retryAfter(kElementNotFound)) {
    pauses.push_back(*pause);
    clock.sleepFor(*pause + 100ms);  // the attempt itself takes a little
  }
  EXPECT_EQ(pauses,
            (std::vector<std::chrono::milliseconds>{250ms, 500ms, 1s, 2s, 4s, 8s, 8s, 8s, 8s, 8s, 8s}));
  EXPECT_LE(clock.elapsed(), 60s);

  for (const std::uint32_t final :
       {kInvalidState, 0x80004004u, 0x800401F0u, 0x80010106u, 1460u, 740u, 127u}) {
    EngineStartAttempts fresh(clock, 60s);
    EXPECT_EQ(fresh.retryAfter(final), std::nullopt) << std::hex << final;
  }
  for (const std::uint32_t passing : {kElementNotFound, 0x80004005u, 0x8007064Eu, 0x80080005u}) {
    EngineStartAttempts fresh(clock, 60s);
    EXPECT_EQ(fresh.retryAfter(passing), 250ms) << std::hex << passing;
  }
  EngineStartAttempts late(clock, 200ms);
  EXPECT_EQ(late.retryAfter(kElementNotFound), std::nullopt) << "the next attempt would start past the limit";
}

// An attempt is started only with room to fail before the limit: twice as long as the longest one
// so far took, and at least a second. One begun with a few milliseconds left would end the start
// with "no answer" and lose the failure already seen.
TEST(EngineStartAttempts, StartsNoAttemptWithoutTheRoomToFail) {
  VirtualClock clock;
  VirtualClock::Actor me(clock);
  const struct {
    const char* name;
    std::chrono::milliseconds limit;
    std::vector<std::chrono::milliseconds> took;  // how long each failed attempt took
    std::size_t retries;
  } cases[] = {
      {"quick attempts, the last second kept free", 3s, {50ms, 50ms, 50ms, 50ms}, 3},
      {"an attempt of 1.6 s in 2 s: none after it (250 ms would have been left)", 2s, {1600ms}, 0},
      {"attempts of 1 s in 7.5 s", 7500ms, {1s, 1s, 1s, 1s}, 3},
      {"one slow attempt makes room for two of its length", 10s, {3s, 3s}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineStartAttempts attempts(clock, c.limit);
    const auto started = clock.now();
    std::size_t retries = 0;
    for (const auto took : c.took) {
      clock.sleepFor(took);
      const auto pause = attempts.retryAfter(kElementNotFound);
      if (!pause) break;
      ++retries;
      clock.sleepFor(*pause);
      EXPECT_LE(clock.now() - started + 1s, c.limit) << "an attempt began with less than a second left";
    }
    EXPECT_EQ(retries, c.retries);
  }
}

}  // namespace
}  // namespace darvia
