/*
 * Sorts engine failures into final and passing ones, and spaces out new attempts under one
 * deadline fixed at construction. A granted pause also books the start of the next attempt.
 */
#include "platform/engine_attempts.h"

#include <algorithm>

#include "platform/engine_trouble.h"

namespace darvia {

bool engineFailureFinal(std::uint32_t code) {
  switch (code) {
    case 0x8007139F:  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
    case 0x80004004:  // E_ABORT
    case 0x800401F0:  // CO_E_NOTINITIALIZED
    case 0x80010106:  // RPC_E_CHANGED_MODE
    case kEngineNoAnswer:
    case kRuntimeForUserOnly:
    case kEngineIncompatible:
      return true;
    default:
      return false;
  }
}

EngineStartAttempts::EngineStartAttempts(Clock& clock, std::chrono::milliseconds limit)
    : clock_(clock), deadline_(clock.now() + limit), attemptStarted_(clock.now()) {}

std::optional<std::chrono::milliseconds> EngineStartAttempts::retryAfter(std::uint32_t code) {
  if (engineFailureFinal(code)) return std::nullopt;
  const Clock::TimePoint now = clock_.now();
  longest_ = std::max(longest_, now - attemptStarted_);
  // After a longest attempt of 3 s, the first retry needs 0.25 s + 6 s left before the deadline.
  const Clock::Duration room = std::max<Clock::Duration>(2 * longest_, std::chrono::seconds(1));
  const std::chrono::milliseconds pause = next_;
  if (now + pause + room > deadline_) return std::nullopt;
  // Dated after the pause, so that waiting is not measured as part of the attempt and does not
  // inflate longest_.
  attemptStarted_ = now + pause;
  next_ = std::min(next_ * 2, std::chrono::milliseconds(8000));
  return pause;
}

}  // namespace darvia
