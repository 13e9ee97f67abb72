#include "rustdesk/service_control.h"

#include <string>

#include "core/format.h"
#include "core/text.h"

namespace darvia {

namespace {
constexpr Clock::Duration kStateLimit = std::chrono::seconds(45);
constexpr Clock::Duration kStatePoll = std::chrono::milliseconds(500);
constexpr Clock::Duration kRestartPause = std::chrono::seconds(1);
constexpr Clock::Duration kServerEndLimit = std::chrono::seconds(15);
constexpr Clock::Duration kStartRetryPause = std::chrono::seconds(2);

// Failures of a service start that another start cannot mend: the program file or its folder is
// missing, access denied, the service disabled or gone, its account cannot log on.
bool startFailsForGood(const Error& err) {
  switch (err.ownWindowsCode().value_or(0)) {
    case 2u:
    case 3u:
    case 5u:
    case 1058u:
    case 1060u:
    case 1069u:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool RustDeskService::serviceExists() { return scm_->open(kRustDeskService).ok(); }

Error RustDeskService::withService(const std::function<Error(ServiceHandle&)>& action) {
  Result<std::unique_ptr<ServiceHandle>> svc = scm_->open(kRustDeskService);
  if (!svc.ok()) return svc.err;
  Error result = action(*svc.value);
  svc.value.reset();  // both handles are closed before the caller goes on
  return result;
}

Error RustDeskService::waitState(ServiceHandle& svc, std::uint32_t wanted, Clock::Duration limit) {
  const Clock::TimePoint deadline = clock_->now() + limit;
  while (clock_->now() < deadline) {
    // A failing query is not an answer: the service may simply be between two states.
    const Result<std::uint32_t> state = svc.queryState();
    if (state.ok() && state.value == wanted) return {};
    clock_->sleepFor(kStatePoll);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return errorf("il servizio RustDesk non ha cambiato stato entro %s", std::to_string(seconds) + "s");
}

Error RustDeskService::ensureServiceRunning() {
  return withService([this](ServiceHandle& svc) -> Error {
    // Only a start type read as something other than automatic is written; an automatic service
    // keeps its whole configuration, delayed start included. An unreadable one is left alone.
    const Result<std::uint32_t> startType = svc.queryStartType();
    if (startType.ok() && startType.value != kServiceAutoStart) {
      if (Error err = svc.setStartType(kServiceAutoStart)) {
        log_->logf("impossibile impostare avvio automatico: %v", err);
      }
    }
    const Result<std::uint32_t> state = svc.queryState();
    if (!state.ok()) return state.err;
    if (state.value == kServiceRunning) return {};
    if (state.value == kServiceStopped) {
      Error err = svc.start();
      // Any other failure (the service manager busy or slow) gets one more start a little later,
      // unless the service has started meanwhile.
      if (err && !startFailsForGood(err)) {
        log_->logf("avvio del servizio RustDesk non riuscito (%v): riprovo fra %s", err, kStartRetryPause);
        clock_->sleepFor(kStartRetryPause);
        const Result<std::uint32_t> again = svc.queryState();
        err = again.ok() && again.value != kServiceStopped ? Error{} : svc.start();
      }
      if (err) return errorf("non riesco ad avviare il servizio RustDesk: %w", err);
    }
    // Started just now, or found between states: either way it has to arrive at running.
    return waitState(svc, kServiceRunning, kStateLimit);
  });
}

Error RustDeskService::restartService() { return restartServiceWith({}); }

Error RustDeskService::restartServiceWith(const std::function<void()>& whileStopped) {
  std::uint32_t servicePid = 0;
  Error stopped = withService([this, &servicePid](ServiceHandle& svc) -> Error {
    const Result<std::uint32_t> state = svc.queryState();
    if (!state.ok()) return state.err;
    if (state.value != kServiceRunning) return {};
    servicePid = svc.processId();
    if (Error err = svc.stop()) return err;
    return waitState(svc, kServiceStopped, kStateLimit);
  });
  if (stopped) return stopped;  // never start a service whose stop did not complete
  // RustDesk's server outlives STOPPED and then writes the files from memory: edits wait for it,
  // and are not made while it still runs.
  Error notEdited;
  const Clock::TimePoint deadline = clock_->now() + kServerEndLimit;
  while (whileStopped && !scm_->serverEnded(servicePid, rdExe_)) {
    if (clock_->now() >= deadline) {
      notEdited = errorf("il server di RustDesk non è terminato entro %s: file del servizio non modificati",
                         kServerEndLimit);
      break;
    }
    clock_->sleepFor(kStatePoll);
  }
  if (whileStopped && !notEdited) whileStopped();
  clock_->sleepFor(kRestartPause);
  Error started = RustDeskService::ensureServiceRunning();
  return started ? started : notEdited;
}

Error RustDeskService::stopAndDisableService() {
  Error err = withService([this](ServiceHandle& svc) -> Error {
    Error stopped;
    const Result<std::uint32_t> state = svc.queryState();
    if (!state.ok()) {
      stopped = state.err;
    } else if (state.value != kServiceStopped) {
      // A service still starting takes no stop yet; a stop already under way is only waited for.
      if (state.value == kServiceStartPending) (void)waitState(svc, kServiceRunning, kStateLimit);
      if (state.value != kServiceStopPending) stopped = svc.stop();
      if (!stopped) stopped = waitState(svc, kServiceStopped, kStateLimit);
    }
    if (stopped) stopped = errorf("servizio RustDesk non fermato: %w", stopped);
    const Error disabled = svc.setStartType(kServiceDisabled);
    if (!disabled) return stopped;
    return stopped ? errorf("%v; servizio RustDesk non disattivato: %v", stopped, disabled)
                   : errorf("servizio RustDesk non disattivato: %w", disabled);
  });
  return err.ownWindowsCode() == 1060u ? Error{} : err;  // no such service
}

std::string rustDeskServiceCommand(std::string_view rdExe) {
  return "\"" + std::string(rdExe) + "\" --service";
}

bool isRustDeskServiceCommand(std::string_view command, std::string_view rdExe) {
  return samePath(command, rustDeskServiceCommand(rdExe));  // paths ignore case on Windows
}

std::optional<std::string> RustDeskService::serviceCommand() {
  Result<std::unique_ptr<ServiceHandle>> svc = scm_->open(kRustDeskService);
  if (!svc.ok()) return std::nullopt;
  Result<std::string> path = svc.value->queryBinaryPath();
  if (!path.ok()) {
    log_->logf("percorso del servizio RustDesk illeggibile: %v", path.err);
    return std::string();  // there, but not known to be RustDesk's
  }
  return path.value;
}

Error RustDeskService::createService() {
  return scm_->create(kRustDeskService, kRustDeskServiceDisplayName, rustDeskServiceCommand(rdExe_));
}

}  // namespace darvia
