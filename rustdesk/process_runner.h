#pragma once
// The seam to child processes. Every child runs without a console window, with its window hidden,
// with the system folder as its current folder and with an environment built from the system
// (rustdesk/child_environment.h), not this process's. A child still running when its time limit
// passes is killed together with everything it started. What an elevated child leaves running
// would keep its token, so nothing it started outlives it for long: a command's leftovers end
// with it, a started program's at its limit or when endJob is called; nothing is killed because
// this program ends.
// The Windows implementation is rustdesk/process_runner_win.cpp; tests use
// tests/support/fake_process_runner.h.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/error.h"

namespace darvia {

struct ProcessOutcome {
  std::string output;  // standard output and standard error in arrival order, untrimmed
  Error err;           // none for exit status 0; else the start failure, the status or the kill
};

class RunningProcess {
 public:
  virtual ~RunningProcess() = default;
  // Blocks until the process has ended (or was killed at its limit). No error for exit status 0,
  // else the failure (non-zero status, kill). May be called from any task, more than once.
  virtual Error wait() = 0;
  // The program paths of the processes still running in its job (itself, while it runs, and what
  // it started); empty text for one whose path can't be read.
  virtual std::vector<std::string> jobPrograms() = 0;
  // Ends every process still in its job, itself included, and returns their program paths as
  // jobPrograms gives them.
  virtual std::vector<std::string> endJob() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs to the program's end and returns what it wrote until then: once the program has ended,
  // what is already in the output pipe is read (with a short grace for data in flight), also when
  // something it started still holds the pipe open; then whatever it left running is ended. Killed
  // together with everything it started when `limit` passes while it runs. Arguments reach the
  // child exactly as given, one each.
  virtual ProcessOutcome run(const std::string& exe, const std::vector<std::string>& args,
                             Clock::Duration limit) = 0;
  // Starts now (output not captured) and returns at once; killed with its children if it still
  // runs at start + limit, and what it left running is ended then, whether or not anyone waits,
  // also after the returned object is gone.
  virtual Result<std::unique_ptr<RunningProcess>> start(const std::string& exe,
                                                        const std::vector<std::string>& args,
                                                        Clock::Duration limit) = 0;
  // Makes (or checks) the protected folder every child gets as its temporary folder, in the
  // program's own folder under ProgramData. When it can't be had, every start fails with this
  // error, which names the folder and the system's reason.
  virtual Error childFolder() = 0;
};

// Starts a task of its own; throws ThreadRefused (core/threads.h) when none can be started.
using TaskStarter = std::function<void(std::function<void()>)>;

// The real one: CreateProcessW inside a job object (Windows builds only).
ProcessRunner& realProcessRunner();
// The same with the watchers of started processes begun through `startTask`.
std::unique_ptr<ProcessRunner> makeProcessRunner(TaskStarter startTask);

}  // namespace darvia
