#pragma once
// RustDesk keeps the ID server's acceptance in its RustDesk.toml (`key_confirmed` at the top and
// the [keys_confirmed] table) and, in its default UDP mode, never clears it when it starts: an
// acceptance from an earlier run would still read as one. Removing both while the service is
// stopped makes it register anew (it does whenever key_confirmed is false) and lets only this
// run's answer count. Every other line of the file is kept as it was.
#include <optional>
#include <string>
#include <string_view>

namespace darvia {

// The text without the top-level `key_confirmed` line and without the [keys_confirmed] table
// (its header and its lines, up to the next table header). Nothing when the result can't be
// proven: the text is not TOML as RustDesk writes it, or what is left does not read as TOML or
// still holds a mark. The file is then left as it is.
std::optional<std::string> withoutRegistrationMarks(std::string_view mainFileText);

}  // namespace darvia
