#pragma once
// RustDesk's Windows service "RustDesk": whether it exists, making it start with Windows and run,
// restarting it. Each operation opens its own handles and closes them before it returns. The
// waits block for up to 45 seconds (a restart for about 91): call from a background task.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/log.h"
#include "rustdesk/service_manager.h"

namespace darvia {

inline constexpr const char* kRustDeskService = "RustDesk";
inline constexpr const char* kRustDeskServiceDisplayName = "RustDesk Service";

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
// The same; whileStopped runs once the service has stopped and before it starts again.
Error restartServiceWith(const ServiceEnv& env, const std::function<void()>& whileStopped);

// The command line RustDesk's own service runs: "<rdExe>" --service. RustDesk's installer first
// runs a temporary service of the same name ("... --import-config ..."), which is not it.
std::string rustDeskServiceCommand(std::string_view rdExe);
// Whether the command line is that one (letters compared without case, as Windows paths are).
bool isRustDeskServiceCommand(std::string_view command, std::string_view rdExe);
// The service's command line; none when there is no service; empty text when its configuration
// cannot be read.
std::optional<std::string> serviceCommand(const ServiceEnv& env);
// Creates the service as RustDesk's install script does: rustDeskServiceCommand, automatic, named
// "RustDesk Service" (not started).
Error createRustDeskService(const ServiceEnv& env, std::string_view rdExe);

}  // namespace darvia
