#pragma once
// A scripted Windows service for tests, on a (virtual) clock. The service moves through the
// pending states by itself: a start makes it start-pending for `startTakes`, a stop makes it
// stop-pending for `stopTakes`; every request and every failure is scripted and recorded.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "rustdesk/service_manager.h"

namespace darvia::testing {

class FakeServiceManager : public ServiceManager {
 public:
  explicit FakeServiceManager(Clock& clock) : clock_(clock) {}

  // The scripted service (read and changed under the lock; set them before use).
  bool installed = true;                   // false: open() fails with 1060 (no such service)
  std::optional<std::uint32_t> openFails;  // open() fails with this Windows code
  std::uint32_t startType = kServiceDemandStart;
  Clock::Duration startTakes = std::chrono::milliseconds(400);
  Clock::Duration stopTakes = std::chrono::milliseconds(300);
  bool ignoresStop = false;                      // accepts the stop request but keeps running
  bool neverStarts = false;                      // stays start-pending after a start
  std::optional<std::uint32_t> queryStateFails;  // codes for the failing calls
  std::optional<std::uint32_t> queryConfigFails;
  std::optional<std::uint32_t> changeConfigFails;
  std::optional<std::uint32_t> startFails;
  int startFailures = 1000;  // how many starts fail with startFails, the later ones start
  std::optional<std::uint32_t> stopFails;
  std::optional<std::uint32_t> createFails;
  std::string binaryPath = "\"C:\\Program Files\\RustDesk\\rustdesk.exe\" --service";
  // RustDesk's server (process 4321's child) ends this long after the service stopped; or never.
  Clock::Duration serverOutlivesStop = std::chrono::seconds(1);
  bool serverNeverEnds = false;

  // The state now, and setting it now (e.g. stop pending that never ends: setState(3, forever)).
  std::uint32_t state();
  void setState(std::uint32_t state);
  // From now the service is in `state` until `until` from now, then in `then`.
  void setStateFor(std::uint32_t state, Clock::Duration until, std::uint32_t then);

  // Requests as they reached the service: "open", "queryState", "queryStartType",
  // "queryBinaryPath", "setStartType <n>", "start", "stop", "create <name> | <display> | <command>".
  std::vector<std::string> requests();
  // How many handles are open right now.
  int openHandles();

  Result<std::unique_ptr<ServiceHandle>> open(std::string_view serviceName) override;
  Error create(std::string_view serviceName, std::string_view displayName,
               std::string_view commandLine) override;
  bool serverEnded(std::uint32_t servicePid, std::string_view exe) override;

 private:
  friend class FakeServiceHandle;
  void record(std::string what);

  Clock& clock_;
  std::mutex mu_;
  std::uint32_t state_ = kServiceStopped;
  std::optional<Clock::TimePoint> changeAt_;
  std::uint32_t next_ = kServiceStopped;
  std::vector<std::string> requests_;
  int open_ = 0;
  std::optional<Clock::TimePoint> serverEndsAt_;
};

}  // namespace darvia::testing
