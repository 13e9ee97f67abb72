#pragma once
// The place of this machine that RustDesk's service files are found by, asked of the system itself
// (never of an environment variable, which the caller controls).
#include <string>

namespace darvia {

// GetSystemWindowsDirectoryW: the Windows folder (C:\Windows); empty when it cannot be read.
std::string systemWindowsFolder();

}  // namespace darvia
