/*
 * Simulates one Windows service, named RustDesk, in virtual time. open() hands out handles that
 * work directly on the manager's fields, so the manager must outlive them. start() and stop() only
 * schedule a transition through setStateFor(); state() applies it when asked after its time, so no
 * background task is needed. Requests are logged before their outcome is decided, so refused ones
 * appear too. record(), state() and the setters lock mu_ themselves, so the handle's methods call
 * them before taking it.
 */
#include "tests/support/fake_service_manager.h"

#include <string>

namespace darvia::testing {

namespace {
// The fake's Windows errors carry the code and a fixed text, so that tests need no Windows.
Error fakeWindowsError(std::uint32_t code) {
  return Error::windows(code, "errore Windows " + std::to_string(code));
}
constexpr std::uint32_t kNoSuchService = 1060;
constexpr std::uint32_t kServiceExists = 1073;
constexpr std::uint32_t kServicePid = 4321;
}  // namespace

class FakeServiceHandle final : public ServiceHandle {
 public:
  explicit FakeServiceHandle(FakeServiceManager& m) : m_(m) {}
  // Balances the increment in open(), so openHandles() tells whether a caller still keeps a
  // handle.
  ~FakeServiceHandle() override {
    std::lock_guard lock(m_.mu_);
    --m_.open_;
  }

  Result<std::uint32_t> queryState() override {
    m_.record("queryState");
    if (m_.queryStateFails) return fakeWindowsError(*m_.queryStateFails);
    return m_.state();
  }
  Result<std::uint32_t> queryStartType() override {
    m_.record("queryStartType");
    std::lock_guard lock(m_.mu_);
    if (m_.queryConfigFails) return fakeWindowsError(*m_.queryConfigFails);
    return m_.startType;
  }
  Result<std::string> queryBinaryPath() override {
    m_.record("queryBinaryPath");
    std::lock_guard lock(m_.mu_);
    if (m_.queryConfigFails) return fakeWindowsError(*m_.queryConfigFails);
    return m_.binaryPath;
  }
  Error setStartType(std::uint32_t startType) override {
    m_.record("setStartType " + std::to_string(startType));
    std::lock_guard lock(m_.mu_);
    if (m_.changeConfigFails) return fakeWindowsError(*m_.changeConfigFails);
    m_.startType = startType;
    return {};
  }
  Error start() override {
    m_.record("start");
    // startFailures counts down: with 2, the first two starts return startFails and the third goes
    // on to the state check below.
    if (m_.startFails && m_.startFailures > 0) {
      --m_.startFailures;
      return fakeWindowsError(*m_.startFails);
    }
    const std::uint32_t now = m_.state();
    if (now != kServiceStopped) return fakeWindowsError(1056);  // already running
    if (m_.neverStarts) {
      // setState() also drops any scheduled change, so the service stays pending, and stop() then
      // answers 1061.
      m_.setState(kServiceStartPending);
    } else {
      m_.setStateFor(kServiceStartPending, m_.startTakes, kServiceRunning);
    }
    return {};
  }
  Error stop() override {
    m_.record("stop");
    if (m_.stopFails) return fakeWindowsError(*m_.stopFails);
    const std::uint32_t now = m_.state();
    if (now == kServiceStopped) return fakeWindowsError(1062);  // not active
    if (now != kServiceRunning) return fakeWindowsError(1061);  // pending: takes no control
    // When ignored, the stop still reports success but the state stays running, as the caller
    // finds only by polling.
    if (!m_.ignoresStop) {
      m_.setStateFor(kServiceStopPending, m_.stopTakes, kServiceStopped);
      std::lock_guard lock(m_.mu_);
      // The server process is timed apart from the service: with stopTakes 2 s and
      // serverOutlivesStop 3 s, the service reads stopped after 2 s, while serverEnded() stays
      // false until 5 s.
      m_.serverEndsAt_ = m_.clock_.now() + m_.stopTakes + m_.serverOutlivesStop;
    }
    return {};
  }

  // Zero in both pending states too, so a caller needing the process ID for serverEnded() must
  // read it before stopping the service.
  std::uint32_t processId() override { return m_.state() == kServiceRunning ? kServicePid : 0; }

 private:
  FakeServiceManager& m_;
};

std::uint32_t FakeServiceManager::state() {
  std::lock_guard lock(mu_);
  // Applied once and then cleared, so the new state holds until the next request changes it.
  if (changeAt_ && clock_.now() >= *changeAt_) {
    state_ = next_;
    changeAt_.reset();
  }
  return state_;
}

void FakeServiceManager::setState(std::uint32_t state) {
  std::lock_guard lock(mu_);
  state_ = state;
  changeAt_.reset();
}

// Holds one state for a while, then moves to another: called at 10 s with until 5 s, it gives
// `state` before 15 s and `then` from 15 s on. A later call replaces a change still waiting.
void FakeServiceManager::setStateFor(std::uint32_t state, Clock::Duration until, std::uint32_t then) {
  std::lock_guard lock(mu_);
  state_ = state;
  changeAt_ = clock_.now() + until;
  next_ = then;
}

std::vector<std::string> FakeServiceManager::requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

int FakeServiceManager::openHandles() {
  std::lock_guard lock(mu_);
  return open_;
}

void FakeServiceManager::record(std::string what) {
  std::lock_guard lock(mu_);
  requests_.push_back(std::move(what));
}

Result<std::unique_ptr<ServiceHandle>> FakeServiceManager::open(std::string_view serviceName) {
  record("open");
  std::lock_guard lock(mu_);
  if (openFails) return fakeWindowsError(*openFails);
  if (!installed || serviceName != "RustDesk") return fakeWindowsError(kNoSuchService);
  ++open_;
  return std::unique_ptr<ServiceHandle>(std::make_unique<FakeServiceHandle>(*this));
}

bool FakeServiceManager::serverEnded(std::uint32_t servicePid, std::string_view exe) {
  record("serverEnded " + std::to_string(servicePid) + " " + std::string(exe));
  std::lock_guard lock(mu_);
  // While serverEndsAt_ is empty the answer is true, unless serverNeverEnds is set. The process ID
  // and program are only logged and don't affect it.
  return !serverNeverEnds && (!serverEndsAt_ || clock_.now() >= *serverEndsAt_);
}

Error FakeServiceManager::create(std::string_view serviceName, std::string_view displayName,
                                 std::string_view commandLine) {
  record("create " + std::string(serviceName) + " | " + std::string(displayName) + " | " +
         std::string(commandLine));
  std::lock_guard lock(mu_);
  if (createFails) return fakeWindowsError(*createFails);
  if (installed) return fakeWindowsError(kServiceExists);
  installed = true;
  binaryPath = std::string(commandLine);
  startType = kServiceAutoStart;
  // A created service is automatic but not yet running, so the caller still has to start it.
  state_ = kServiceStopped;
  return {};
}

}  // namespace darvia::testing
