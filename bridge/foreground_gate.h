#pragma once
// The button that runs an installer in doubt answers only someone who has had the question in
// front of them for a while: it opens once its dialog has been the foreground window for a
// stretch without a break, and closes again whenever the dialog loses the foreground. A click or
// a key meant for something else (the second click of a double-click on the page, a key typed
// ahead) thus never lands on it.
#include <chrono>
#include <optional>

#include "core/clock.h"

namespace darvia {

inline constexpr Clock::Duration kForegroundBeforeYes = std::chrono::milliseconds(1500);

class ForegroundGate {
 public:
  explicit ForegroundGate(Clock& clock, Clock::Duration needed = kForegroundBeforeYes)
      : clock_(clock), needed_(needed) {}

  // One look at the dialog (its timer ticks, and it was just shown): whether it is the foreground
  // window now. Returns whether the button is open from now on.
  bool look(bool foreground);
  bool open() const { return open_; }

 private:
  Clock& clock_;
  Clock::Duration needed_;
  std::optional<Clock::TimePoint> since_;  // in the foreground without a break since then
  bool open_ = false;
};

}  // namespace darvia
