#pragma once
// One copy of the program per session: two would run two installations at once and remove each
// other's browser data folder.
#include "platform/instance_claim.h"

namespace darvia {

// Claims the session's one-copy object for this process, for as long as it lives: in the program's
// private namespace (platform/instance_claim.h), which a standard user's program cannot create;
// under the session's ordinary name only on a system without private namespaces. When another copy
// holds it already, that copy's window is restored and brought to the front (OtherCopyShown). A
// window counts as ours only when an elevated process owns it, as every copy of this program is:
// when the object is taken but no such window shows up within a few seconds (a program of the
// user made the object first, or the other copy hangs), the answer is Blocked.
InstanceClaim claimSingleInstance();

}  // namespace darvia
