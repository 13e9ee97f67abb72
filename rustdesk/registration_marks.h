#pragma once
// RustDesk keeps the ID server's acceptance in its RustDesk.toml (`key_confirmed` at the top and
// the [keys_confirmed] table) and, in its default UDP mode, never clears it when it starts: an
// acceptance from an earlier run would still read as one. Removing both while the service is
// stopped makes it register anew (it does whenever key_confirmed is false) and lets only this
// run's answer count. Every other line of the file is kept as it was.
#include <string>
#include <string_view>

namespace darvia {

// The text without the top-level `key_confirmed` line and without the [keys_confirmed] table
// (its header and its lines, up to the next table header).
std::string withoutRegistrationMarks(std::string_view mainFileText);

}  // namespace darvia
