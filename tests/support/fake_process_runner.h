#pragma once
// A scripted ProcessRunner for tests. Each process is decided by `behaviour` from its program and
// arguments; running it takes virtual time on the given clock: its scripted duration, cut at its
// limit (then it counts as killed, with whatever output it had).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "rustdesk/process_runner.h"

namespace darvia::testing {

struct FakeProcess {
  std::string output;           // everything it prints (also returned when it is killed)
  Error err;                    // how it ends in time: none for status 0, else e.g. a non-zero status
  Clock::Duration takes{};      // how long it runs
  bool neverEnds = false;       // runs until killed at its limit
  Error startErr;               // set: the program cannot be started at all (no time passes)
  std::function<void()> atEnd;  // runs when the process ends in time (e.g. creates files)

  // Chainable setters: FakeProcess().prints("x").fails(err).lasting(seconds(2)).
  FakeProcess& prints(std::string text) { return output = std::move(text), *this; }
  FakeProcess& fails(Error e) { return err = std::move(e), *this; }
  FakeProcess& lasting(Clock::Duration d) { return takes = d, *this; }
  FakeProcess& hangs() { return neverEnds = true, *this; }
  FakeProcess& unstartable(Error e) { return startErr = std::move(e), *this; }
  FakeProcess& then(std::function<void()> f) { return atEnd = std::move(f), *this; }
};

struct FakeCall {
  std::string exe;
  std::vector<std::string> args;
  Clock::Duration limit{};
  Clock::TimePoint at{};  // when it started
  bool started = false;   // through start() rather than run()
};

class FakeProcessRunner : public ProcessRunner {
 public:
  explicit FakeProcessRunner(Clock& clock) : clock_(clock) {}

  // Called on the caller's task for every run() and start(); default: exits at once, no output.
  std::function<FakeProcess(const std::string& exe, const std::vector<std::string>& args)> behaviour;

  ProcessOutcome run(const std::string& exe, const std::vector<std::string>& args,
                     Clock::Duration limit) override;
  // The process runs as a task of the clock; wait() returns once it ended or was killed.
  Result<std::unique_ptr<RunningProcess>> start(const std::string& exe, const std::vector<std::string>& args,
                                                Clock::Duration limit) override;

  // The children's temporary folder is always there.
  Error childFolder() override { return {}; }

  std::vector<FakeCall> calls();
  // The argument lists of the calls so far, in order.
  std::vector<std::vector<std::string>> argLists();

  // The error a killed process reports.
  static Error killedError(Clock::Duration limit);

 private:
  FakeProcess decide(const std::string& exe, const std::vector<std::string>& args, Clock::Duration limit,
                     bool started);

  Clock& clock_;
  std::mutex mu_;
  std::vector<FakeCall> calls_;
};

}  // namespace darvia::testing
