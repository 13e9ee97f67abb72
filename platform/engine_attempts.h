#pragma once
// Whether a failed start of the browser engine is tried again, and after what pause. Microsoft
// advises retrying a failed environment or control, except on ERROR_INVALID_STATE; elevated hosts
// commonly get "Element not found" (0x80070490) for a while right after logon. The retries share
// the start's one time limit.
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/clock.h"

namespace darvia {

// A failure no retry can mend: ERROR_INVALID_STATE (the data folder is in use with other options,
// or the control is closed), E_ABORT (the window is gone), the thread's COM apartment
// (CO_E_NOTINITIALIZED, RPC_E_CHANGED_MODE), and the host's own verdicts of
// platform/engine_trouble.h (no answer within the time limit, a runtime this host cannot load).
bool engineFailureFinal(std::uint32_t code);

class EngineStartAttempts {
 public:
  // Attempts from now on, for at most `limit` in all.
  EngineStartAttempts(Clock& clock, std::chrono::milliseconds limit);

  // An attempt failed with `code`: the pause before the next one, growing from 250 ms to 8 s; none
  // when the failure is final or the next attempt would not have, before the limit, twice as long
  // as the longest attempt so far took and at least a second (an attempt cut short by the limit
  // would answer "no answer" in place of the failure already seen).
  std::optional<std::chrono::milliseconds> retryAfter(std::uint32_t code);

 private:
  Clock& clock_;
  Clock::TimePoint deadline_;
  Clock::TimePoint attemptStarted_;
  Clock::Duration longest_{};
  std::chrono::milliseconds next_{250};
};

}  // namespace darvia
