#pragma once
// The user at the screen: the owner of the desktop session's shell (Explorer). When the program
// was elevated with another account's credentials, or runs under Windows' Administrator
// Protection, that user differs from the program's own, and WebView2 runs its browser as that user.
#include <string>

namespace darvia::win {

// The SID in string form ("S-1-5-21-…") of the user who owns the shell's process; empty when the
// session has no shell window or its owner cannot be read.
std::string shellUserSid();

}  // namespace darvia::win
