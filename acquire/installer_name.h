#pragma once
// Which file names are official RustDesk installers for 64-bit Windows, both next to the program
// and among a release's assets.
#include <cstddef>
#include <string>

namespace darvia {

// The longest name that is matched against installerPattern at all: no file name on Windows is
// longer than 255 characters, so a longer name (from the network) is refused before any matching.
inline constexpr std::size_t kMaxInstallerName = 255;

// True when the name is an official 64-bit Windows installer name (installerPattern) of at most
// kMaxInstallerName bytes; the version text (group 1) goes to `version` when given.
bool installerName(const std::string& name, std::string* version = nullptr);

}  // namespace darvia
