#pragma once
// Finding a RustDesk installer placed next to the program (for instance on the same USB stick).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/installer_name.h"
#include "core/system.h"

namespace darvia {

// The version key of a dotted version text: one signed 64-bit integer per piece between dots.
// Leading zeros don't count; a piece that is not a decimal number (an empty one included) gives 0;
// a piece beyond the 64-bit range gives 2^63 - 1. Never fails.
std::vector<std::int64_t> versionKey(std::string_view version);

// True when version a is older than version b: the first differing piece decides as numbers; when
// the shared pieces are equal, the shorter key is the older (1.4 is older than 1.4.0).
bool lessVersion(std::string_view a, std::string_view b);

// The full path of the newest official 64-bit Windows installer (installerPattern) in the running
// executable's folder; empty when there is none or when the folder or the program's path can't be
// read. Sub-folders never count. Writes nothing to the log.
std::string localInstaller(System& sys);

}  // namespace darvia
