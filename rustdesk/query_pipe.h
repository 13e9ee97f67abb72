#pragma once
// RustDesk's query pipe, \\.\pipe\RustDesk\query, and who serves it. RustDesk's service starts
// "rustdesk.exe --server" as itself (LocalSystem) some seconds after it reports running, and that
// process creates the pipe; every command asks the pipe's server without checking who it is. Any
// user can create a pipe of that name first, so nothing is sent there (the password) and nothing
// it answers is trusted until the serving process is the installed rustdesk.exe running under the
// same account as RustDesk's service.
#include <string>
#include <string_view>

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
};

enum class PipeState {
  ready,    // served by the installed rustdesk.exe under the service's account
  absent,   // no pipe (yet)
  foreign,  // some other process serves it
};

// The judgement of one look: the program compared as Windows compares paths (without case).
PipeState judgePipe(const PipeServerFacts& facts, std::string_view rdExe);

class PipeProbe {
 public:
  virtual ~PipeProbe() = default;
  virtual PipeServerFacts look() = 0;
};
// The system's answers (Windows builds; elsewhere the pipe is never there).
PipeProbe& realPipeProbe();

struct PipeEnv {
  PipeProbe& probe;
  Clock& clock;
  Log& log;
  std::string rdExe;
};

// Looks every second, the first time at once, until the pipe is ready or the limit has passed;
// the last look's state. A foreign server is logged (program, process id, user) once per process.
PipeState waitForRustDeskPipe(const PipeEnv& env, Clock::Duration limit);

}  // namespace darvia
