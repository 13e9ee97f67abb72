#pragma once
// After the final check: whether RustDesk's ID server has accepted this PC, waited for a bounded
// time, and what the done screen says about it. The run ends on the done screen either way: the
// ID and the password are right, and the PC may register later.
#include <chrono>
#include <string>

#include "pipeline/install_env.h"

namespace darvia {

inline constexpr std::chrono::seconds kRegistrationWait{30};
// An acceptance counts once it still holds this long after it was first seen: a server that
// refuses the key clears it again at once.
inline constexpr std::chrono::seconds kRegistrationHold{2};

struct Reach {
  bool registered = false;
  bool refused = false;  // accepted, then taken back by the server
  std::string text;      // the done screen's line about it
};

Reach waitForRegistration(InstallEnv& env);

// What the done screen says when the final restart failed, or an edit of the service's files did
// not stay (an acceptance from before it not removed, or back; a mended option back): whatever
// the files say now does not prove this run's acceptance.
inline constexpr const char* kAcceptanceUnprovenText =
    "Collegamento al server Darvia non verificato: il servizio RustDesk non ha mantenuto le modifiche. "
    "Riavvia il computer e avvia di nuovo questo programma.";

}  // namespace darvia
