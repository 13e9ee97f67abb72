#pragma once
// The seam to the Windows service control manager, thin: each call is one manager request.
// The Windows implementation is rustdesk/service_manager_win.cpp; tests use
// tests/support/fake_service_manager.h. Failures are Windows errors (core/win_error.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace darvia {

// dwCurrentState values.
inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;
// dwStartType values.
inline constexpr std::uint32_t kServiceAutoStart = 2;
inline constexpr std::uint32_t kServiceDemandStart = 3;
inline constexpr std::uint32_t kServiceDisabled = 4;

// An open service (and the manager it was opened through); both handles close with it.
class ServiceHandle {
 public:
  virtual ~ServiceHandle() = default;
  // QueryServiceStatusEx: dwCurrentState.
  virtual Result<std::uint32_t> queryState() = 0;
  // QueryServiceStatusEx: dwProcessId, the running service's process; 0 when none or unknown.
  virtual std::uint32_t processId() = 0;
  // QueryServiceConfigW: dwStartType (an automatic service with delayed start reads as automatic).
  virtual Result<std::uint32_t> queryStartType() = 0;
  // QueryServiceConfigW: lpBinaryPathName, the command line the manager starts, as UTF-8.
  virtual Result<std::string> queryBinaryPath() = 0;
  // ChangeServiceConfigW with this start type and "no change" for everything else.
  virtual Error setStartType(std::uint32_t startType) = 0;
  // StartServiceW with no arguments.
  virtual Error start() = 0;
  // ControlService(SERVICE_CONTROL_STOP).
  virtual Error stop() = 0;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Opens the local manager (all access), then the service (all access). The error is the
  // failing open's Windows error, unchanged.
  virtual Result<std::unique_ptr<ServiceHandle>> open(std::string_view serviceName) = 0;
  // CreateServiceW: a service of its own process, started automatically, with that command line
  // (not started here). The Windows error when the manager refuses (1073: it exists already).
  virtual Error create(std::string_view serviceName, std::string_view displayName,
                       std::string_view commandLine) = 0;
  // Whether RustDesk's server, the process of `exe` that the service's process `servicePid`
  // started ("--server"), has ended: no such process runs and RustDesk's query pipe is gone. The
  // service reports STOPPED before it has, and it writes the service's files from memory.
  virtual bool serverEnded(std::uint32_t servicePid, std::string_view exe) = 0;
};

// The real service control manager (Windows builds only).
ServiceManager& realServiceManager();

}  // namespace darvia
