#pragma once
// RustDesk's command line: every command runs rustdesk.exe under a time limit, logs a masked
// command line with its output, and returns the output trimmed.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "rustdesk/process_runner.h"

namespace darvia {

// Looked at right before (after = false) and right after each read of the ID: a read counts only
// when both pass, and the wait ends at the first that does not.
class ReadLooks {
 public:
  virtual bool pass(bool after) = 0;

 protected:
  ~ReadLooks() = default;
};

// What a run asks of RustDesk's command line (RustDeskCommands below; the pipeline's tests stand in).
class CommandOps {
 public:
  virtual ~CommandOps() = default;
  // Runs RustDesk with the arguments under the limit. The output is returned trimmed and unmasked;
  // the log line masks every argument equal to `secret` and every occurrence of it in the output.
  // err: the process's error, or "RustDesk non ha risposto entro <limit>" once the limit has passed.
  virtual ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                               const std::vector<std::string>& args) = 0;
  // The option's current value as RustDesk prints it, trimmed; errors are not reported.
  virtual std::string getOption(std::string_view name) = 0;
  // Sets the option and reads it back, up to 6 attempts 3 seconds apart; an error when RustDesk
  // never reports exactly that value.
  virtual Error setOption(std::string_view name, std::string_view value) = 0;
  // Asks for the ID every 2 seconds until one matching idPattern comes or the limit passes
  // (tested before each attempt), each attempt between `looks`; empty text when none came.
  virtual std::string waitForID(Clock::Duration limit, ReadLooks& looks) = 0;
};

class RustDeskCommands final : public CommandOps {
 public:
  // exe: rustdesk.exe's full path.
  RustDeskCommands(ProcessRunner& runner, Clock& clock, Log& log, std::string exe)
      : runner_(&runner), clock_(&clock), log_(&log), exe_(std::move(exe)) {}

  ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                       const std::vector<std::string>& args) override;
  std::string getOption(std::string_view name) override;
  Error setOption(std::string_view name, std::string_view value) override;
  std::string waitForID(Clock::Duration limit, ReadLooks& looks) override;

 private:
  ProcessRunner* runner_ = nullptr;
  Clock* clock_ = nullptr;
  Log* log_ = nullptr;
  std::string exe_;
};

}  // namespace darvia
