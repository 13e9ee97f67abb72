#include "pipeline/registration_wait.h"

#include "core/format.h"
#include "pipeline/page_reports.h"

namespace darvia {

namespace {

using std::chrono::seconds;

// RustDesk records no refusal (the server's NOT_DEPLOYED clears the marks, as no answer leaves
// them): a PC refused and one that can't reach the server look the same, so the line blames
// neither the network nor the server.
constexpr const char* kNotConfirmedText =
    "Non ancora collegato al server Darvia, che non ha confermato questo PC: chiama l'assistenza Darvia e "
    "comunica l'ID.";
constexpr const char* kRefusedText =
    "Il server Darvia non ha accettato questo PC: chiama l'assistenza Darvia e comunica l'ID.";
constexpr const char* kRegisteredText = "Collegato al server Darvia: il tecnico può connettersi.";

}  // namespace

Reach waitForRegistration(InstallEnv& env) {
  const std::string& host = env.server.serverHost;
  reportStep(env, "final", "active", "Attendo la conferma del server Darvia");
  const auto deadline = env.clock.now() + kRegistrationWait;
  bool seen = false;      // accepted at some read, then cleared again
  bool accepted = false;  // at the last read
  Clock::TimePoint acceptedSince{};
  RegistrationCheck check = env.ops.serverRegistration(host);
  for (;;) {
    const auto now = env.clock.now();
    if (check.state == Registration::registered) {
      if (!accepted) acceptedSince = now;
      accepted = seen = true;
      if (now - acceptedSince >= kRegistrationHold) {
        env.log.logf("server Darvia: registrazione confermata (%s)", check.detail);
        return {true, false, kRegisteredText};
      }
    } else {
      accepted = false;
    }
    // An acceptance seen just before the end is still given its time to hold.
    if (now >= deadline && !accepted) break;
    env.clock.sleepFor(seconds(1));
    check = env.ops.serverRegistration(host);
  }
  if (seen) {
    env.log.logf("server Darvia: registrazione annullata dal server entro %v (%s)", kRegistrationWait,
                 check.detail);
    return {false, true, kRefusedText};
  }
  env.log.logf("server Darvia: registrazione non confermata entro %v (%s)", kRegistrationWait, check.detail);
  return {false, false, kNotConfirmedText};
}

}  // namespace darvia
