#include "bridge/foreground_gate.h"

namespace darvia {

bool ForegroundGate::look(bool foreground) {
  if (!foreground) {
    since_.reset();
    return open_ = false;
  }
  const Clock::TimePoint now = clock_.now();
  if (!since_) since_ = now;
  return open_ = now - *since_ >= needed_;
}

}  // namespace darvia
