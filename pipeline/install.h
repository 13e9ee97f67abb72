#pragma once
// One installation run: clears the previous result, discards a stale answer, then runs the
// installation phase ("prep", "verify", "install"; skipped when RustDesk is present) and the
// configuration phase ("service", "server", "password", "final"), which ends with the done report.
#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

// No error once the done report has been sent; otherwise a step error (stepErr) whose message is
// the sentence for the user. Stops at the first failure.
Error install(InstallEnv& env);

}  // namespace darvia
