#pragma once
// The one way a run gives RustDesk a command whose effect or answer goes through its query pipe.
// Anyone may add instances to \\.\pipe\RustDesk\query, RustDesk's commands connect to whichever
// instance listens, and RustDesk's server admits only its own program, so this program can't
// speak to it itself: one look at one connection says nothing of the next. So the pipe is looked
// at several times right before and right after each such command, each look must find RustDesk's
// own server, and once another program has been seen serving the pipe nothing more goes through
// RustDesk's commands for the rest of the run.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "rustdesk/command_driver.h"
#include "rustdesk/query_pipe.h"
#include "rustdesk/service_files.h"

namespace darvia {

inline constexpr int kPipeLooks = 3;                  // before, and again after, each command
inline constexpr std::chrono::seconds kPipeWait{60};  // for RustDesk's server after a (re)start

class PipeGuard {
 public:
  PipeGuard(PipeOps& pipe, CommandOps& commands, ServiceFileOps& files, Clock& clock)
      : pipe_(pipe), commands_(commands), files_(files), clock_(clock) {}

  // A new run: what the last one saw is looked at anew.
  void newRun() { foreign_ = false; }
  // Waits up to `limit` for RustDesk's own server (after a start or restart).
  PipeState waitForServer(Clock::Duration limit);

  // The command between looks (waiting up to kPipeWait for RustDesk's server first); the output
  // is RustDesk's server's answer only when `pipe` is ready.
  struct Answer {
    PipeState pipe = PipeState::absent;
    bool ran = false;  // the looks before it passed and the command ran
    ProcessOutcome out;
  };
  Answer run(Clock::Duration limit, std::string_view secret, const std::vector<std::string>& args);
  // RustDesk's ID, each read of the wait between looks: empty unless `pipe` is ready.
  struct ID {
    PipeState pipe = PipeState::absent;
    std::string id;
  };
  ID waitForID(Clock::Duration limit);
  // "--password" between looks. confirmed: RustDesk printed "Done!" and the service's own
  // RustDesk.toml now holds a password storage other than the one it held before the attempt
  // ("Done!" alone may come from another program, or from a service that kept the old one). The
  // service writes its files whole at any change, so a read may meet one half written: the file
  // is read a few times, a quarter of a second apart, before it counts against the attempt.
  struct Password {
    Answer sent;
    bool confirmed = false;
  };
  Password setPassword(const std::string& password);

 private:
  PipeState noted(PipeState state);
  PipeState looks();   // kPipeLooks looks: the first that is not ready decides
  PipeState before();  // looks, after waiting for the server when it isn't there

  PipeOps& pipe_;
  CommandOps& commands_;
  ServiceFileOps& files_;
  Clock& clock_;
  bool foreign_ = false;  // another program was seen serving the pipe in this run
};

}  // namespace darvia
