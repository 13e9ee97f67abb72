#pragma once
// Two things of this machine that RustDesk's service is found by, asked of the system itself
// (never of an environment variable, which the caller controls).
#include <string>

namespace darvia {

// GetSystemWindowsDirectoryW: the Windows folder (C:\Windows); empty when it cannot be read.
std::string systemWindowsFolder();
// Whether RustDesk's query pipe, \\.\pipe\RustDesk\query, exists: its server (started by the
// service some seconds after the service reports running) is up. Busy counts as there.
bool rustDeskPipeExists();

}  // namespace darvia
