#pragma once
// RustDesk's Windows service "RustDesk": whether it exists, making it start with Windows and run,
// restarting it. Each operation opens its own handles and closes them before it returns. The
// waits block for up to 45 seconds (a restart for about 91): call from a background task.
#include <cstdint>
#include <functional>

#include "core/clock.h"
#include "core/log.h"
#include "rustdesk/service_manager.h"

namespace darvia {

inline constexpr const char* kRustDeskService = "RustDesk";

struct ServiceEnv {
  ServiceManager& scm;
  Clock& clock;
  Log& log;
};

// True when the manager and the service can both be opened; never an error.
bool serviceExists(const ServiceEnv& env);
// Opens the service, runs the action once, closes it; the opening error, unchanged, otherwise.
Error withService(const ServiceEnv& env, const std::function<Error(ServiceHandle&)>& action);
// Polls the state every 500 ms, the first time at once; an error once `limit` has passed first.
Error waitState(const ServiceEnv& env, ServiceHandle& svc, std::uint32_t wanted, Clock::Duration limit);
// Makes the service start automatically (as far as that succeeds) and brings it to running.
Error ensureServiceRunning(const ServiceEnv& env);
// Stops the service if it runs, pauses 1 second and brings it to running again.
Error restartService(const ServiceEnv& env);

}  // namespace darvia
