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

// The operations are virtual so that the pipeline's tests can stand in for them: a stand-in made
// with the protected constructor answers each itself.
class RustDeskCommands {
 public:
  // exe: rustdesk.exe's full path.
  RustDeskCommands(ProcessRunner& runner, Clock& clock, Log& log, std::string exe)
      : runner_(&runner), clock_(&clock), log_(&log), exe_(std::move(exe)) {}
  virtual ~RustDeskCommands() = default;
  RustDeskCommands(const RustDeskCommands&) = default;
  RustDeskCommands& operator=(const RustDeskCommands&) = default;

  // Runs RustDesk with the arguments under the limit. The output is returned trimmed and unmasked;
  // the log line masks every argument equal to `secret` and every occurrence of it in the output.
  // err: the process's error, or "RustDesk non ha risposto entro <limit>" once the limit has passed.
  virtual ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                               const std::vector<std::string>& args);
  // The option's current value as RustDesk prints it, trimmed; errors are not reported.
  virtual std::string getOption(std::string_view name);
  // Sets the option and reads it back, up to 6 attempts 3 seconds apart; an error when RustDesk
  // never reports exactly that value.
  virtual Error setOption(std::string_view name, std::string_view value);
  // Asks for the ID every 2 seconds until one matching idPattern comes or the limit passes
  // (tested before each attempt); empty text when none came.
  virtual std::string waitForID(Clock::Duration limit);

 protected:
  RustDeskCommands() = default;

 private:
  ProcessRunner* runner_ = nullptr;
  Clock* clock_ = nullptr;
  Log* log_ = nullptr;
  std::string exe_;
};

}  // namespace darvia
