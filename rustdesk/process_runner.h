#pragma once
// The seam to child processes. Every child runs without a console window and with its window
// hidden, and is bound to a time limit that kills it together with everything it started.
// The Windows implementation is rustdesk/process_runner_win.cpp; tests use
// tests/support/fake_process_runner.h.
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
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs to the end and collects the output; killed together with everything it started when
  // `limit` passes. Arguments reach the child exactly as given, one each.
  virtual ProcessOutcome run(const std::string& exe, const std::vector<std::string>& args,
                             Clock::Duration limit) = 0;
  // Starts now (output not captured) and returns at once; killed with its children at
  // start + limit whether or not anyone waits, also after the returned object is gone.
  virtual Result<std::unique_ptr<RunningProcess>> start(const std::string& exe,
                                                        const std::vector<std::string>& args,
                                                        Clock::Duration limit) = 0;
};

// The real one: CreateProcessW inside a job object (Windows builds only).
ProcessRunner& realProcessRunner();

}  // namespace darvia
