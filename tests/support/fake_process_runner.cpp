/*
 * Plays scripted processes in virtual time. Both run() and start() go through decide(), which logs
 * the call and asks `behaviour` for a script; run() then sleeps it out on the caller's task, while
 * start() gives it to a task of the clock and returns a handle. That task and the handle share a
 * FakeRunState guarded by its own mutex: the task stores the result, sets done and notifies the
 * clock, which lets wait() return.
 */
#include "tests/support/fake_process_runner.h"

#include <algorithm>
#include <memory>

#include "core/format.h"

namespace darvia::testing {

namespace {

// A started process: a task of the clock that "runs" for its time, then ends or is killed.
struct FakeRunState {
  std::mutex mu;
  bool done = false;
  Error result;
  std::string exe;
};

class FakeRunning final : public RunningProcess {
 public:
  FakeRunning(Clock& clock, std::shared_ptr<FakeRunState> state) : clock_(clock), state_(std::move(state)) {}
  Error wait() override {
    clock_.wait([this] {
      std::lock_guard lock(state_->mu);
      return state_->done;
    });
    std::lock_guard lock(state_->mu);
    return state_->result;
  }
  // Scripted processes start nothing: the job is the process alone, which runs its course.
  std::vector<std::string> jobPrograms() override {
    std::lock_guard lock(state_->mu);
    return state_->done ? std::vector<std::string>{} : std::vector<std::string>{state_->exe};
  }
  std::vector<std::string> endJob() override { return jobPrograms(); }

 private:
  Clock& clock_;
  std::shared_ptr<FakeRunState> state_;
};

}  // namespace

Error FakeProcessRunner::killedError(Clock::Duration limit) {
  return errorf("processo interrotto allo scadere del tempo (%s)", limit);
}

FakeProcess FakeProcessRunner::decide(const std::string& exe, const std::vector<std::string>& args,
                                      Clock::Duration limit, bool started) {
  {
    std::lock_guard lock(mu_);
    calls_.push_back({exe, args, limit, clock_.now(), started});
  }
  // Called after mu_ is released, so a script may itself use calls() or argLists() without
  // deadlocking.
  return behaviour ? behaviour(exe, args) : FakeProcess{};
}

ProcessOutcome FakeProcessRunner::run(const std::string& exe, const std::vector<std::string>& args,
                                      Clock::Duration limit) {
  FakeProcess p = decide(exe, args, limit, false);
  if (p.startErr) return {"", p.startErr};
  // Reaching the limit exactly counts as killed: with takes and limit both 10 s, the caller sleeps
  // 10 s and gets the output with killedError, and atEnd is skipped; with takes 9 s the process
  // ends by itself.
  if (p.neverEnds || p.takes >= limit) {
    clock_.sleepFor(limit);
    return {p.output, killedError(limit)};
  }
  clock_.sleepFor(p.takes);
  if (p.atEnd) p.atEnd();
  return {p.output, p.err};
}

Result<std::unique_ptr<RunningProcess>> FakeProcessRunner::start(const std::string& exe,
                                                                 const std::vector<std::string>& args,
                                                                 Clock::Duration limit) {
  FakeProcess p = decide(exe, args, limit, true);
  if (p.startErr) return p.startErr;
  // Shared ownership lets the task finish even if the caller drops the handle early.
  auto state = std::make_shared<FakeRunState>();
  state->exe = exe;
  if (Error refused = clock_.spawn([this, state, p = std::move(p), limit] {
        const bool killed = p.neverEnds || p.takes >= limit;
        clock_.sleepFor(killed ? limit : p.takes);
        // Runs before done is set, so whatever it creates is in place when wait() returns.
        if (!killed && p.atEnd) p.atEnd();
        {
          std::lock_guard lock(state->mu);
          state->done = true;
          state->result = killed ? killedError(limit) : p.err;
        }
        clock_.notify();
      }))
    return refused;
  return std::unique_ptr<RunningProcess>(std::make_unique<FakeRunning>(clock_, state));
}

std::vector<FakeCall> FakeProcessRunner::calls() {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::vector<std::string>> FakeProcessRunner::argLists() {
  std::lock_guard lock(mu_);
  std::vector<std::vector<std::string>> lists;
  for (const FakeCall& c : calls_) lists.push_back(c.args);
  return lists;
}

}  // namespace darvia::testing
