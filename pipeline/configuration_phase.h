#pragma once
// Steps "service" (RustDesk's own service, automatic and running, its server answering), "server"
// (import the binding, restart, check the service's own options and mend them), "password"
// (permanent password, one-time codes off) and "final" (restart, check again, store the result and
// send the done report). What decides is read from the service's own files, after its query pipe
// answered.
#include <chrono>

#include "core/error.h"
#include "pipeline/install_env.h"
#include "rustdesk/config_check.h"

namespace darvia {

inline constexpr int kPasswordAttempts = 6;
inline constexpr std::chrono::seconds kPipeWait{60};            // for RustDesk's server after a (re)start
inline constexpr std::chrono::seconds kForeignServiceWait{60};  // for another "RustDesk" service to go
inline constexpr int kServiceCreations = 3;                     // attempts to create the missing service
inline constexpr int kOptionRounds = 3;                         // rounds of setting what differs

Error configurationPhase(InstallEnv& env);

}  // namespace darvia
