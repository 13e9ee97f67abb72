#pragma once
// One copy of the program per session: two would run two installations at once and remove each
// other's browser data folder.
namespace darvia {

// Claims the session's named object for this process, for as long as it lives. False when another
// copy holds it already: that copy's window is then restored and brought to the front.
bool claimSingleInstance();

}  // namespace darvia
