#pragma once
// RustDesk's query pipe, \\.\pipe\RustDesk\query, and who serves it. RustDesk's service starts
// "rustdesk.exe --server" as itself (LocalSystem) some seconds after it reports running, and that
// process creates the pipe; every command asks the pipe's server without checking who it is. Any
// user can create a pipe of that name first, so nothing is sent there (the password) and nothing
// it answers is trusted until the serving process is the installed rustdesk.exe running under the
// same account as RustDesk's service.
#include <string>
#include <string_view>
#include <utility>

#include "core/clock.h"
#include "core/log.h"

namespace darvia {

// What the system says about the pipe's server and the service, at one look.
struct PipeServerFacts {
  bool present = false;     // the pipe exists
  unsigned long pid = 0;    // GetNamedPipeServerProcessId; 0 when unknown
  std::string image;        // that process's program, full path; empty when unknown
  std::string user;         // its token's user SID; empty when unknown
  std::string serviceUser;  // the user SID of the RustDesk service's own process; empty when unknown
  // The server was started by the running service's own process (after it: ids are reused).
  // Asked only when the server's account can't be read.
  bool serviceChild = false;
};

enum class PipeState {
  ready,    // served by the installed rustdesk.exe under the service's account
  absent,   // no pipe (yet)
  foreign,  // some other process serves it
};

// The judgement of one look: the program compared as Windows compares paths (without case). A
// server whose account can't be read (its token refused to an administrator) counts as RustDesk's
// only when it is the installed program started by the service's own process, which no other user
// can make a parent of theirs; otherwise what can't be read is not known to be RustDesk's.
PipeState judgePipe(const PipeServerFacts& facts, std::string_view rdExe);

class PipeProbe {
 public:
  virtual ~PipeProbe() = default;
  virtual PipeServerFacts look() = 0;
};
// The system's answers (Windows builds; elsewhere the pipe is never there).
PipeProbe& realPipeProbe();

// What a run asks of the pipe (RustDeskPipe below; the pipeline's tests stand in).
class PipeOps {
 public:
  virtual ~PipeOps() = default;
  // Looks every second, the first time at once, until the pipe is ready, another program serves
  // it, or the limit has passed; the last look's state. Until the pipe is there every command
  // answers from the caller's own profile instead. A foreign server is logged (program, process
  // id, user) once per process.
  virtual PipeState waitForPipe(Clock::Duration limit) = 0;
  // One look (rustdesk/pipe_guard.h makes several around each command that counts).
  virtual PipeState pipeNow() = 0;
};

// The pipe as the system shows it.
class RustDeskPipe final : public PipeOps {
 public:
  RustDeskPipe(PipeProbe& probe, Clock& clock, Log& log, std::string rdExe)
      : probe_(&probe), clock_(&clock), log_(&log), rdExe_(std::move(rdExe)) {}

  PipeState waitForPipe(Clock::Duration limit) override;
  PipeState pipeNow() override;

 private:
  PipeProbe* probe_ = nullptr;
  Clock* clock_ = nullptr;
  Log* log_ = nullptr;
  std::string rdExe_;
  unsigned long logged_ = 0;  // the last process whose look was logged

  PipeState judged(const PipeServerFacts& facts);
};

}  // namespace darvia
