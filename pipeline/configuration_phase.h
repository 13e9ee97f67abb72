#pragma once
// Steps "service" (RustDesk's own service, automatic and running, its server answering), "server"
// (import the binding, restart, check the service's own options and mend them), "password"
// (permanent password, one-time codes off) and "final" (restart, check again, store the result and
// send the done report). What decides is read from the service's own files, after its query pipe
// answered.
#include <chrono>

#include "core/error.h"
#include "pipeline/configuration_phase_options.h"
#include "pipeline/install_env.h"
#include "rustdesk/config_check.h"

namespace darvia {

inline constexpr int kPasswordAttempts = 6;                     // each with a newly drawn password
inline constexpr std::chrono::seconds kForeignServiceWait{60};  // for another "RustDesk" service to go
inline constexpr int kServiceCreations = 3;                     // attempts to create the missing service

// installedNow: this run installed RustDesk, whose installer copied the administrator's own
// RustDesk2.toml into the service's; that goes before anything else.
Error configurationPhase(InstallEnv& env, bool installedNow);

}  // namespace darvia
