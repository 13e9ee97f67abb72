#pragma once
// The configuration phase's part that faces RustDesk's options: every setting goes through
// "rustdesk.exe --option NAME VALUE", which starts from the service's own option map (fetched
// through the pipe) and changes one key, so nothing of the administrator's own profile reaches
// the service. Each such command goes through the run's pipe guard (rustdesk/pipe_guard.h).
#include <chrono>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

inline constexpr int kOptionRounds = 3;  // rounds of setting what differs

// Which step asks: the texts of a failure differ.
enum class OptionsCheck {
  binding,     // "server": the server binding (one-time codes not yet judged)
  oneTimeOff,  // "password": one-time codes off
  afterFinal,  // "final": after the final restart
};

// Reads the service's own options, sets what differs (the pipe checked first), reads them again, a
// few rounds. verified: the file confirmed them. A differing api-server is only logged.
struct OptionsOutcome {
  Error err;
  bool verified = false;
};
OptionsOutcome enforceOptions(InstallEnv& env, const char* step, OptionsCheck check);

}  // namespace darvia
