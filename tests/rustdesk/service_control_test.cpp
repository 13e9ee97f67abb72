/*
 * Drives RustDeskService against a fake service manager and a virtual clock, and checks which
 * requests it sends, in which order, how long it waits and what it reports. Each test sets the
 * fake's state, start type or failures first, then calls an operation and reads back the request
 * list, the clock and the log. The waits poll every half second and give up after 45 s, so the
 * expected durations are mostly sums of those polls and of fixed pauses. The last tests cover
 * restarts that edit the service's files, which must also wait for RustDesk's server process to
 * end.
 */
#include "rustdesk/service_control.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/rustdesk/rd_test_env.h"
#include "tests/support/fake_service_manager.h"

namespace darvia {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeServiceManager;
using Requests = std::vector<std::string>;

// The text shared by the waits for running and for stopped. Stop-and-disable puts its own prefix
// before it; the other operations return it as it is.
const std::string kTimeout = "il servizio RustDesk non ha cambiato stato entro 45s";

// The base is constructed first, then scm, then env, so the clock, log and system that env is
// built from already exist. Keep env last: it is given scm as well.
struct Scm : LoggedWorld {
  FakeServiceManager scm{clock};
  RustDeskService env{scm, clock, log, sys, "C:\\Program Files\\RustDesk\\rustdesk.exe"};
};

// RustDesk's installer writes the program as "RustDesk.exe": the command line is compared as
// Windows compares paths, without case; anything else in it makes it another command.
TEST(ServiceCommand, ComparedWithoutLetterCase) {
  const std::string exe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
  // Only the letter case differs from exe here. The quotes around the path matter too: the last
  // check below has the right path and argument but no quotes, and is refused.
  EXPECT_TRUE(isRustDeskServiceCommand("\"C:\\Program Files\\RustDesk\\RustDesk.exe\" --service", exe));
  EXPECT_TRUE(isRustDeskServiceCommand("\"c:\\PROGRAM FILES\\rustdesk\\rustdesk.EXE\" --SERVICE", exe));
  EXPECT_FALSE(
      isRustDeskServiceCommand("\"C:\\Program Files\\RustDesk\\RustDesk.exe\" --import-config x", exe));
  // A sibling folder whose name merely begins with RustDesk must not match, so a comparison by
  // path prefix would not do.
  EXPECT_FALSE(isRustDeskServiceCommand("\"C:\\Program Files\\RustDesk2\\rustdesk.exe\" --service", exe));
  EXPECT_FALSE(isRustDeskServiceCommand("C:\\Program Files\\RustDesk\\rustdesk.exe --service", exe));
}

TEST(ServiceControl, MissingServiceIsFalseAndTheWindowsErrorUnchanged) {
  Scm s;
  // 1060 is Windows' code for a service that does not exist. Callers can tell this case from other
  // failures by the code, which is why the error has to come through without a wrapper.
  s.scm.installed = false;
  EXPECT_FALSE(s.env.serviceExists());
  for (auto op : {&RustDeskService::ensureServiceRunning, &RustDeskService::restartService}) {
    const Error err = (s.env.*op)();
    EXPECT_EQ(windowsCodeOf(err), 1060u);
    EXPECT_EQ(err.ownWindowsCode(), 1060u);  // unchanged, not wrapped
  }
  s.scm.installed = true;
  EXPECT_TRUE(s.env.serviceExists());
  // Access denied makes serviceExists answer false as well, so false means "could not be opened",
  // not proof that the service is absent. ensureServiceRunning still gives the reason, code 5.
  s.scm.openFails = 5;  // the manager refuses access
  EXPECT_FALSE(s.env.serviceExists());
  EXPECT_EQ(s.env.ensureServiceRunning().ownWindowsCode(), 5u);
  // After a failed open nothing else is asked of the manager: no query, no start.
  for (const std::string& r : s.scm.requests()) EXPECT_EQ(r, "open");
}

// One starting situation and the outcome expected of it. An empty requests list means the exact
// sequence is not compared, as in the rows that wait long enough to poll many times; the count in
// starts is checked even then.
struct Row {
  const char* name;
  std::function<void(FakeServiceManager&)> setup;
  // A pointer to a member function fits here: std::function calls it on the RustDeskService passed
  // as the argument.
  std::function<Error(RustDeskService&)> op;
  Requests requests;  // after "open"
  std::string err;    // message, empty for success
  Clock::Duration elapsed;
  std::uint32_t startTypeAfter;
  std::uint32_t stateAfter;
  int starts;  // start requests sent
};

TEST(ServiceControl, DecisionsByStateFound) {
  const Row rows[] = {
      {"disabled and stopped: made automatic and started",
       [](FakeServiceManager& m) { m.startType = kServiceDisabled; },
       &RustDeskService::ensureServiceRunning,
       {"queryStartType", "setStartType 2", "queryState", "start", "queryState", "queryState"},
       "",
       milliseconds(500),
       kServiceAutoStart,
       kServiceRunning,
       1},
      {"manual and running: made automatic, no command",
       [](FakeServiceManager& m) { m.setState(kServiceRunning); },
       &RustDeskService::ensureServiceRunning,
       {"queryStartType", "setStartType 2", "queryState"},
       "",
       {},
       kServiceAutoStart,
       kServiceRunning,
       0},
      {"automatic (delayed or not) and stopped: configuration untouched, started",
       [](FakeServiceManager& m) { m.startType = kServiceAutoStart; },
       &RustDeskService::ensureServiceRunning,
       {"queryStartType", "queryState", "start", "queryState", "queryState"},
       "",
       milliseconds(500),
       kServiceAutoStart,
       kServiceRunning,
       1},
      {"start pending: no command, waits for running",
       [](FakeServiceManager& m) {
         // The first state query decides that no start is needed; the wait then asks at 0, 0.5,
         // 1.0 and 1.5 s. That makes the five queries listed. The start type is changed before
         // them because the fake begins as manual.
         m.setStateFor(kServiceStartPending, milliseconds(1200), kServiceRunning);
       },
       &RustDeskService::ensureServiceRunning,
       {"queryStartType", "setStartType 2", "queryState", "queryState", "queryState", "queryState",
        "queryState"},
       "",
       milliseconds(1500),  // running from 1.2 s, seen at the query of 1.5 s
       kServiceAutoStart,
       kServiceRunning,
       0},
      {"stop pending for ever: never started, 45 s error",
       [](FakeServiceManager& m) {
         // Already automatic, so the configuration is not part of what this row tests; the pending
         // stop alone decides that no start is sent.
         m.startType = kServiceAutoStart;
         m.setState(kServiceStopPending);
       },
       &RustDeskService::ensureServiceRunning,
       {},
       kTimeout,
       seconds(45),
       kServiceAutoStart,
       kServiceStopPending,
       0},
      {"stop pending that ends in stopped: still no start",
       [](FakeServiceManager& m) {
         // The decision is taken once, from the state first found. When the service reaches
         // stopped at 2 s the wait is still looking for running, so it goes on to its 45 s limit
         // instead of sending a start.
         m.startType = kServiceAutoStart;
         m.setStateFor(kServiceStopPending, seconds(2), kServiceStopped);
       },
       &RustDeskService::ensureServiceRunning,
       {},
       kTimeout,
       seconds(45),
       kServiceAutoStart,
       kServiceStopped,
       0},
      {"stop pending, then someone else starts it in time",
       [](FakeServiceManager& m) {
         // Ten seconds is a whole number of half-second polls, so the change is seen at the very
         // poll that falls on it and the elapsed time is exactly 10 s.
         m.startType = kServiceAutoStart;
         m.setStateFor(kServiceStopPending, seconds(10), kServiceRunning);
       },
       &RustDeskService::ensureServiceRunning,
       {},
       "",
       seconds(10),
       kServiceAutoStart,
       kServiceRunning,
       0},
      {"started but never running: 45 s error",
       [](FakeServiceManager& m) {
         // The manager accepts the start but the service stays in start pending. A wait that times
         // out does not lead to a second start: the count remains 1.
         m.startType = kServiceAutoStart;
         m.neverStarts = true;
       },
       &RustDeskService::ensureServiceRunning,
       {},
       kTimeout,
       seconds(45),
       kServiceAutoStart,
       kServiceStartPending,
       1},
      {"restart of a running service: stop, wait, 1 s, start, wait",
       [](FakeServiceManager& m) {
         // The stop is seen at the second poll, 0.5 s in; after the 1 s pause the service is
         // opened afresh and goes through the same steps as ensureServiceRunning, whose wait takes
         // another 0.5 s. Hence 2 s in all.
         m.startType = kServiceAutoStart;
         m.setState(kServiceRunning);
       },
       &RustDeskService::restartService,
       {"queryState", "stop", "queryState", "queryState", "open", "queryStartType", "queryState", "start",
        "queryState", "queryState"},
       "",
       milliseconds(500 + 1000 + 500),
       kServiceAutoStart,
       kServiceRunning,
       1},
      {"restart of a stopped service: no stop, 1 s, start",
       [](FakeServiceManager& m) { m.startType = kServiceAutoStart; },
       &RustDeskService::restartService,
       {"queryState", "open", "queryStartType", "queryState", "start", "queryState", "queryState"},
       "",
       milliseconds(1000 + 500),
       kServiceAutoStart,
       kServiceRunning,
       1},
      {"restart of a service that ignores the stop: 45 s error, never started",
       [](FakeServiceManager& m) {
         // The start type is left at the fake's manual setting on purpose: it is still manual
         // afterwards, which shows that the start half, which would make it automatic, was not
         // reached.
         m.setState(kServiceRunning);
         m.ignoresStop = true;
       },
       &RustDeskService::restartService,
       {},
       kTimeout,
       seconds(45),
       kServiceDemandStart,
       kServiceRunning,
       0},
      {"stop and disable a running automatic service: stopped first, then disabled",
       [](FakeServiceManager& m) {
         // Unlike a restart, there is no 1 s pause after the stop: the two polls account for the
         // whole 0.5 s.
         m.startType = kServiceAutoStart;
         m.setState(kServiceRunning);
       },
       &RustDeskService::stopAndDisableService,
       {"queryState", "stop", "queryState", "queryState", "setStartType 4"},
       "",
       milliseconds(500),
       kServiceDisabled,
       kServiceStopped,
       0},
      {"stop and disable a service still starting: running first, then stopped and disabled",
       [](FakeServiceManager& m) {
         // Windows does not take a stop from a service that is still starting, so running is
         // awaited first. It is seen at 1.5 s, the stop is sent then, and the poll half a second
         // later finds it stopped: 2 s.
         m.startType = kServiceAutoStart;
         m.setStateFor(kServiceStartPending, milliseconds(1200), kServiceRunning);
       },
       &RustDeskService::stopAndDisableService,
       {"queryState", "queryState", "queryState", "queryState", "queryState", "stop", "queryState",
        "queryState", "setStartType 4"},
       "",
       milliseconds(2000),
       kServiceDisabled,
       kServiceStopped,
       0},
      {"stop and disable a stopped service: only disabled",
       [](FakeServiceManager& m) { m.startType = kServiceAutoStart; },
       &RustDeskService::stopAndDisableService,
       {"queryState", "setStartType 4"},
       "",
       {},
       kServiceDisabled,
       kServiceStopped,
       0},
      {"stop and disable a service that ignores the stop: still disabled, 45 s error",
       [](FakeServiceManager& m) {
         // Disabling does not depend on the stop having worked. The service keeps running now, but
         // its start type becomes disabled, and the error still names the failed stop.
         m.startType = kServiceAutoStart;
         m.setState(kServiceRunning);
         m.ignoresStop = true;
       },
       &RustDeskService::stopAndDisableService,
       {},
       "servizio RustDesk non fermato: " + kTimeout,
       seconds(45),
       kServiceDisabled,
       kServiceRunning,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new world for each row: the clock begins at zero and the request list is empty, so the
    // figures below belong to this row alone.
    Scm s;
    row.setup(s.scm);
    const Error err = row.op(s.env);
    EXPECT_EQ(err.message(), row.err);
    EXPECT_EQ(s.elapsed(), row.elapsed);
    EXPECT_EQ(s.scm.startType, row.startTypeAfter);
    EXPECT_EQ(s.scm.state(), row.stateAfter);
    // Checked for the failing rows too: a timeout or a refusal must not leave a service handle
    // open.
    EXPECT_EQ(s.scm.openHandles(), 0);
    const Requests got = s.scm.requests();
    // The rows leave out the leading "open", which is put back here before the comparison.
    if (!row.requests.empty()) {
      Requests want{"open"};
      want.insert(want.end(), row.requests.begin(), row.requests.end());
      EXPECT_EQ(got, want);
    }
    EXPECT_EQ(std::count(got.begin(), got.end(), "start"), row.starts);
  }
}

TEST(ServiceControl, ConfigurationFailuresDoNotStopTheStart) {
  {
    Scm s;  // unreadable configuration: left alone, nothing logged
    // With the current start type unknown, nothing is written over it, and the start goes ahead
    // regardless.
    s.scm.queryConfigFails = 124;
    EXPECT_FALSE(s.env.ensureServiceRunning());
    EXPECT_EQ(s.scm.startType, kServiceDemandStart);
    EXPECT_EQ(s.scm.state(), kServiceRunning);
    EXPECT_TRUE(s.lines().empty());
    const Requests got = s.scm.requests();
    EXPECT_EQ(std::count(got.begin(), got.end(), "setStartType 2"), 0);
  }
  {
    Scm s;  // unwritable configuration: logged, and the service still started
    // The fake starts the service although it is still disabled; Windows itself would answer 1058,
    // the case of the next test. What counts here is that a failed configuration change is logged
    // and not returned.
    s.scm.startType = kServiceDisabled;
    s.scm.changeConfigFails = 5;
    EXPECT_FALSE(s.env.ensureServiceRunning());
    EXPECT_EQ(s.scm.state(), kServiceRunning);
    EXPECT_EQ(s.lines(),
              std::vector<std::string>{"impossibile impostare avvio automatico: errore Windows 5"});
  }
}

TEST(ServiceControl, RefusalsAreWindowsErrors) {
  {
    Scm s;
    // 1058 is Windows' code for a disabled service. It is no passing condition, so the start is
    // not repeated, and the error is wrapped: the code is found on its cause, not on the outer
    // error.
    s.scm.startFails = 1058;
    const Error err = s.env.ensureServiceRunning();
    EXPECT_EQ(err.message(), "non riesco ad avviare il servizio RustDesk: errore Windows 1058");
    EXPECT_EQ(err.cause().ownWindowsCode(), 1058u);
    const Requests got = s.scm.requests();
    EXPECT_EQ(std::count(got.begin(), got.end(), "start"), 1) << "a disabled service is not started again";
  }
  for (auto op : {&RustDeskService::ensureServiceRunning, &RustDeskService::restartService}) {
    Scm s;
    // Without a known state neither operation may guess: the query's error comes back unwrapped
    // and no start is sent. This is the deciding query; the polls of a wait treat failures
    // differently, as the waitState test shows.
    s.scm.queryStateFails = 6;
    const Error err = (s.env.*op)();
    EXPECT_EQ(err.ownWindowsCode(), 6u);
    const Requests got = s.scm.requests();
    EXPECT_EQ(std::count(got.begin(), got.end(), "start"), 0);
    EXPECT_EQ(s.scm.openHandles(), 0);
  }
  {
    Scm s;
    s.scm.setState(kServiceRunning);
    // A refused stop ends the restart at once, with no wait for stopped, so the running service is
    // left as it was.
    s.scm.stopFails = 1052;
    const Error err = s.env.restartService();
    EXPECT_EQ(err.ownWindowsCode(), 1052u);
    EXPECT_EQ(s.elapsed(), Clock::Duration::zero());  // no pause, no start
    EXPECT_EQ(s.scm.requests(), (Requests{"open", "queryState", "stop"}));
  }
}

// A start the service manager refuses for a passing reason (busy, slow, its own internal error) is
// made once more two seconds later; a second refusal is the error.
TEST(ServiceControl, AStartRefusedInPassingIsMadeOnceMore) {
  for (const int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    Scm s;
    s.scm.startFails = 1359;  // ERROR_INTERNAL_ERROR
    // How many starts the fake refuses before accepting one. With 1 the repeat succeeds and the
    // operation reports no error; with 2 the repeat is refused as well and there is no third
    // attempt, so two starts are counted in both cases.
    s.scm.startFailures = failures;
    const Error err = s.env.restartService();
    const Requests got = s.scm.requests();
    EXPECT_EQ(std::count(got.begin(), got.end(), "start"), 2);
    ASSERT_FALSE(s.lines().empty());
    EXPECT_EQ(s.lines()[0], "avvio del servizio RustDesk non riuscito (errore Windows 1359): riprovo fra 2s");
    if (failures == 1) {
      EXPECT_FALSE(err) << err.message();
      EXPECT_EQ(s.scm.state(), kServiceRunning);
    } else {
      EXPECT_EQ(err.message(), "non riesco ad avviare il servizio RustDesk: errore Windows 1359");
    }
    EXPECT_EQ(s.scm.openHandles(), 0);
  }
}

TEST(ServiceControl, StopAndDisableTriesBothAndNamesEachFailure) {
  {
    Scm s;  // no service: nothing to stop
    // A missing service counts as success here, while ensureServiceRunning and restartService
    // return 1060 for it.
    s.scm.installed = false;
    EXPECT_FALSE(s.env.stopAndDisableService());
  }
  {
    Scm s;  // a refused stop still disables
    s.scm.setState(kServiceRunning);
    s.scm.stopFails = 1052;
    const Error err = s.env.stopAndDisableService();
    EXPECT_EQ(err.message(), "servizio RustDesk non fermato: errore Windows 1052");
    // The stop error carries a prefix of its own, yet windowsCodeOf still gets the code from
    // beneath it.
    EXPECT_EQ(windowsCodeOf(err), 1052u);
    EXPECT_EQ(s.scm.startType, kServiceDisabled);
    // After a refused stop there is no polling for stopped: the disabling request follows
    // directly.
    EXPECT_EQ(s.scm.requests(), (Requests{"open", "queryState", "stop", "setStartType 4"}));
  }
  {
    Scm s;  // both refused
    s.scm.setState(kServiceRunning);
    s.scm.startType = kServiceAutoStart;
    s.scm.stopFails = 1052;
    s.scm.changeConfigFails = 5;
    // Both failures are kept in one message, the stop first, joined by a semicolon, so neither
    // hides the other.
    EXPECT_EQ(s.env.stopAndDisableService().message(),
              "servizio RustDesk non fermato: errore Windows 1052; servizio RustDesk non disattivato: errore "
              "Windows 5");
    EXPECT_EQ(s.scm.startType, kServiceAutoStart);
  }
  {
    Scm s;  // stopped, but it would start with Windows
    // Already stopped, so only the disabling can fail. That is still an error, because the service
    // would come back at the next start of Windows.
    s.scm.startType = kServiceAutoStart;
    s.scm.changeConfigFails = 5;
    EXPECT_EQ(s.env.stopAndDisableService().message(), "servizio RustDesk non disattivato: errore Windows 5");
  }
}

TEST(ServiceControl, WaitStateIgnoresFailingQueriesAndPollsEveryHalfSecond) {
  Scm s;
  s.scm.setStateFor(kServiceStartPending, milliseconds(2100), kServiceRunning);
  const Error err = s.env.withService([&](ServiceHandle& svc) {
    // Set inside the callback, after the service has been opened, so that only waitState's own
    // queries fail.
    s.scm.queryStateFails = 1053;
    // A second task on the same virtual clock lifts the failure at 1 s, while waitState is still
    // polling. The earlier polls fail and are passed over, those at 1.5 and 2.0 s find start
    // pending, which lasts until 2.1 s, and the one at 2.5 s finds running.
    EXPECT_FALSE(s.clock.spawn([&] {
      s.clock.sleepFor(milliseconds(1000));
      s.scm.queryStateFails.reset();
    }));
    return s.env.waitState(svc, kServiceRunning, seconds(45));
  });
  EXPECT_FALSE(err);
  EXPECT_EQ(s.elapsed(), milliseconds(2500));
  // The task uses s by reference, so it has to be finished before s goes out of scope.
  EXPECT_TRUE(s.clock.joinTasks());
}

}  // namespace
}  // namespace darvia

namespace darvia {
namespace {

// RustDesk's server outlives the service's STOPPED and then writes the service's files from
// memory: a restart that edits them waits until it has ended, and edits nothing while it runs.
TEST(RestartWithEdits, TheEditWaitsForTheServerToEnd) {
  Scm s;
  s.scm.setState(kServiceRunning);
  // The service itself reports stopped well before this. An edit made at that point would come
  // before 3 s and fail the lower bound below; the upper bound allows the polling and pause that
  // follow the server's end.
  s.scm.serverOutlivesStop = seconds(3);
  Clock::Duration editedAt{};
  EXPECT_FALSE(s.env.restartServiceWith([&] { editedAt = s.elapsed(); }));
  EXPECT_GE(editedAt, seconds(3));
  EXPECT_LT(editedAt, seconds(4));
  const Requests requests = s.scm.requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(),
                      "serverEnded 4321 C:\\Program Files\\RustDesk\\rustdesk.exe"),
            requests.end());
  EXPECT_EQ(s.scm.state(), kServiceRunning);
}

TEST(RestartWithEdits, AServerThatDoesNotEndLeavesTheFilesAlone) {
  Scm s;
  s.scm.setState(kServiceRunning);
  // The wait for the server has its own limit of 15 s, separate from the 45 s for a change of
  // service state. When it runs out the edit is skipped and reported, but the service is still
  // started, so the PC is not left without it.
  s.scm.serverNeverEnds = true;
  bool edited = false;
  const Error err = s.env.restartServiceWith([&] { edited = true; });
  EXPECT_EQ(err.message(),
            "il server di RustDesk non è terminato entro 15s: file del servizio non modificati");
  EXPECT_FALSE(edited);
  EXPECT_EQ(s.scm.state(), kServiceRunning) << "started again all the same";
}

// A plain restart does not wait for the server: nothing is edited.
TEST(RestartWithEdits, APlainRestartDoesNotAsk) {
  Scm s;
  s.scm.setState(kServiceRunning);
  // Were the server awaited here, this setting would make the restart fail; the check on the
  // requests shows that it is not even asked about.
  s.scm.serverNeverEnds = true;
  EXPECT_FALSE(s.env.restartService());
  const Requests requests = s.scm.requests();
  // Compared by prefix because the request's text goes on with a number and the program's path.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.rfind("serverEnded", 0) == 0; }),
            0);
}

}  // namespace
}  // namespace darvia
