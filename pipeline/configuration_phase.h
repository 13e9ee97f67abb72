#pragma once
// Steps "service" (automatic and running, RustDesk answers), "server" (import the binding, restart,
// key and API server), "password" (permanent password, one-time codes off) and "final" (restart,
// check again, store the result and send the done report).
#include <chrono>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

inline constexpr const char* kPermanentPassword = "use-permanent-password";
inline constexpr int kPasswordAttempts = 6;

Error configurationPhase(InstallEnv& env);

}  // namespace darvia
