#pragma once
// RustDesk's commands also write into the calling administrator's own profile
// (%APPDATA%\RustDesk\config): "--password" leaves there, from 1.4.7, a copy of the new
// password's storage and salt taken from the service (enough to log in), and up to 1.4.6 the
// password itself. The run takes them out again. That folder is the administrator's, which the
// administrator's unelevated programs can prepare: the file is reached from the roaming folder the
// system names for this process's user down through no link, and read and rewritten through that
// one handle; a file with other names too (a hard link) is left alone.
#include <string>

#include "core/error.h"

namespace darvia {

// The names taken out, quoted ("\"password\", \"salt\""); empty when the file is missing or holds
// neither.
Result<std::string> forgetOwnPassword();

// The file's size and last write time as text; empty when they can't be read.
std::string fileStampOf(const std::string& path);

}  // namespace darvia
