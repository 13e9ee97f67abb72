#pragma once

namespace darvia {

// The outcome of claiming the one copy of the program in the session.
enum class InstanceClaim {
  First,           // this is the one copy
  OtherCopyShown,  // another copy runs; its window has been brought to the front
  Blocked,         // the claim is taken, but no window of another copy of ours is there
};

}  // namespace darvia
