#pragma once
// What the window does when one of the browser engine's processes fails while the program runs.
// The page's renderer gone: the page is loaded again in the same control. The browser's own
// process gone: the control is closed with it, so the engine is started anew (environment,
// control, host functions, page). Every such recovery uses one of a fixed number of attempts; an
// engine that keeps failing, or that cannot be started again, is given up: the page is lost and
// the program tells the user what it would have shown some other way. A renderer that stops
// responding is noted, and reloaded like a renderer gone once it has not answered for a while (the
// engine reports it again every few seconds while it lasts); every other process recovers on its
// own. Restarts wait between attempts, and a restart that fails for a reason no retry can mend
// (engineFailureFinal) gives the engine up at once.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"

namespace darvia {

enum class Recovery { Ignore, Reload, Restart, GiveUp };

class EngineRecovery {
 public:
  // A renderer that has not answered for this long gets the page anew; reports further apart than
  // kUnresponsiveGap belong to separate spells.
  static constexpr std::chrono::seconds kUnresponsiveReload{20};
  static constexpr std::chrono::seconds kUnresponsiveGap{10};

  explicit EngineRecovery(Clock& clock, int attempts = 3) : clock_(clock), left_(attempts) {}

  // The engine reported a failed process of this kind (COREWEBVIEW2_PROCESS_FAILED_KIND).
  Recovery failed(std::int32_t kind);
  // A new page was loaded: a renderer that stopped answering before does not count against it.
  void pageLoaded() { unresponsiveSince_.reset(); }
  // A restart did not give a working control, failing with this Windows code: another try while
  // attempts are left and the failure may pass.
  Recovery restartFailed(std::uint32_t code);
  // The pause before the restart just decided: 1 s, then twice as long each time.
  std::chrono::milliseconds restartPause() const { return std::chrono::milliseconds(500 << restarts_); }
  // True once the engine has been given up; every later failure is ignored.
  bool lost() const { return lost_; }

 private:
  Recovery spend(Recovery action);
  Recovery unresponsive();

  Clock& clock_;
  int left_;
  std::optional<Clock::TimePoint> unresponsiveSince_;
  Clock::TimePoint unresponsiveLast_{};
  int restarts_ = 0;
  bool lost_ = false;
};

// The log's words for a failed process of this kind.
std::string processFailureText(std::int32_t kind);

}  // namespace darvia
