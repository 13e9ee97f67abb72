#pragma once
// What the window does when one of the browser engine's processes fails while the program runs.
// The page's renderer gone: the page is loaded again in the same control. The browser's own
// process gone: the control is closed with it, so the engine is started anew (environment,
// control, host functions, page). Every such recovery uses one of a fixed number of attempts; an
// engine that keeps failing, or that cannot be started again, is given up: the page is lost and
// the program tells the user what it would have shown some other way. A renderer that stops
// responding is only noted (the engine reports it again every few seconds while it lasts); every
// other process recovers on its own.
#include <cstdint>
#include <string>

namespace darvia {

enum class Recovery { Ignore, Reload, Restart, GiveUp };

class EngineRecovery {
 public:
  explicit EngineRecovery(int attempts = 3) : left_(attempts) {}

  // The engine reported a failed process of this kind (COREWEBVIEW2_PROCESS_FAILED_KIND).
  Recovery failed(std::int32_t kind);
  // A restart did not give a working control: another try while attempts are left.
  Recovery restartFailed();
  // True once the engine has been given up; every later failure is ignored.
  bool lost() const { return lost_; }

 private:
  Recovery spend(Recovery action);

  int left_;
  bool lost_ = false;
};

// The log's words for a failed process of this kind.
std::string processFailureText(std::int32_t kind);

}  // namespace darvia
