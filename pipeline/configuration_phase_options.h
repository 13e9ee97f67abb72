#pragma once
// The configuration phase's part that faces RustDesk's options and its query pipe: every setting
// goes through "rustdesk.exe --option NAME VALUE", which starts from the service's own option map
// (fetched through the pipe) and changes one key, so nothing of the administrator's own profile
// reaches the service. Before each such command, and before the password, the pipe's server must
// be RustDesk's own.
#include <chrono>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

inline constexpr int kOptionRounds = 3;               // rounds of setting what differs
inline constexpr std::chrono::seconds kPipeWait{60};  // for RustDesk's server after a (re)start

// Which step asks: the texts of a failure differ.
enum class OptionsCheck {
  binding,     // "server": the server binding (one-time codes not yet judged)
  oneTimeOff,  // "password": one-time codes off
  afterFinal,  // "final": after the final restart
};

inline constexpr const char* kForeignPipeText =
    "Un altro programma risponde al posto di RustDesk su questo computer: per sicurezza non proseguo. "
    "Riavvia il computer e riprova; se si ripete, chiama l'assistenza Darvia.";

// After every start or restart: nothing RustDesk prints counts until its own server answers on
// the query pipe (before that, commands answer from the caller's own profile). Waits up to a
// minute; absentMessage when no pipe came, a message of its own when someone else serves it.
Error serverAnswers(InstallEnv& env, const char* step, const char* absentMessage);
// Right before a command that carries the password or whose answer counts: one look, and the
// same wait when the pipe is not RustDesk's own.
Error trustPipe(InstallEnv& env, const char* step);

// An error with a short message when RustDesk's output is one of its refusals.
Error refusalIn(const std::string& output, const char* step);

// Reads the service's own options, sets what differs (the pipe checked first), reads them again, a
// few rounds. verified: the file confirmed them. A differing api-server is only logged.
struct OptionsOutcome {
  Error err;
  bool verified = false;
};
OptionsOutcome enforceOptions(InstallEnv& env, const char* step, OptionsCheck check);

}  // namespace darvia
