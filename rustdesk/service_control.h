#pragma once
// RustDesk's Windows service "RustDesk": whether it exists and is RustDesk's own, creating it,
// making it start with Windows and run, restarting it. Each operation opens its own handles and
// closes them before it returns. The waits block for up to 45 seconds (a restart for about 91):
// call from a background task.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/clock.h"
#include "core/log.h"
#include "core/system.h"
#include "rustdesk/service_manager.h"

namespace darvia {

inline constexpr const char* kRustDeskService = "RustDesk";
inline constexpr const char* kRustDeskServiceDisplayName = "RustDesk Service";

// What a run asks of RustDesk's service (RustDeskService below; the pipeline's tests stand in).
class ServiceOps {
 public:
  virtual ~ServiceOps() = default;
  // True when the manager and the service can both be opened; never an error.
  virtual bool serviceExists() = 0;
  // The service's command line as the service manager holds it; none when there is no service,
  // empty text when its configuration cannot be read.
  virtual std::optional<std::string> serviceCommand() = 0;
  // Creates the service through the service manager as RustDesk's install script does
  // (rustDeskServiceCommand, automatic, "RustDesk Service"); not started.
  virtual Error createService() = 0;
  // Makes the service start automatically (as far as that succeeds) and brings it to running.
  virtual Error ensureServiceRunning() = 0;
  // Stops the service if it runs, pauses 1 second and brings it to running again.
  virtual Error restartService() = 0;
  // The same, and while the service is stopped the ID server's acceptance is removed from its
  // RustDesk.toml (every other key kept, rustdesk/registration_marks.h): only an acceptance after
  // this restart counts.
  virtual Error restartServiceForgettingAcceptance() = 0;
  // The same, and while the service is stopped what RustDesk's installer copied from the
  // installing administrator's own profile goes from its RustDesk2.toml and RustDesk.toml
  // (rustdesk/imported_profile.h): for a run that installed RustDesk. An error when a file is
  // there but can't be mended.
  virtual Error restartServiceForgettingImport() = 0;
  // Stops the service (waiting for stopped) and then disables it, so that nothing starts it
  // again, Windows included, until its start type is set again; the disabling is tried even when
  // the stop fails. No service at all is nothing to do.
  virtual Error stopAndDisableService() = 0;
};

// RustDesk's service through the service manager.
class RustDeskService final : public ServiceOps {
 public:
  RustDeskService(ServiceManager& scm, Clock& clock, Log& log, System& sys, std::string rdExe)
      : scm_(&scm), clock_(&clock), log_(&log), sys_(&sys), rdExe_(std::move(rdExe)) {}

  bool serviceExists() override;
  std::optional<std::string> serviceCommand() override;
  Error createService() override;
  Error ensureServiceRunning() override;
  Error restartService() override;
  Error restartServiceForgettingAcceptance() override;
  Error restartServiceForgettingImport() override;
  Error stopAndDisableService() override;

  // Opens the service, runs the action once, closes it; the opening error, unchanged, otherwise.
  Error withService(const std::function<Error(ServiceHandle&)>& action);
  // Polls the state every 500 ms, the first time at once; an error once `limit` has passed first.
  Error waitState(ServiceHandle& svc, std::uint32_t wanted, Clock::Duration limit);
  // restartService; whileStopped runs once the service has stopped and before it starts again.
  Error restartServiceWith(const std::function<void()>& whileStopped);

 private:
  ServiceManager* scm_ = nullptr;
  Clock* clock_ = nullptr;
  Log* log_ = nullptr;
  System* sys_ = nullptr;
  std::string rdExe_;
};

// The command line RustDesk's own service runs: "<rdExe>" --service. RustDesk's installer first
// runs a temporary service of the same name ("... --import-config ..."), which is not it.
std::string rustDeskServiceCommand(std::string_view rdExe);
// Whether the command line is that one (letters compared without case, as Windows paths are).
bool isRustDeskServiceCommand(std::string_view command, std::string_view rdExe);
}  // namespace darvia
