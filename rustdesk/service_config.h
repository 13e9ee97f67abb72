#pragma once
// RustDesk's own configuration files, read as TOML (RustDesk writes single-quoted strings; either
// quote style reads). The files that count are the service's, in the local-service account's
// profile: what a command prints may come from the caller's own profile instead (when the
// service's query pipe does not answer), the service's files never do.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/system.h"

namespace darvia {

inline constexpr const char* kRustDeskMainFile = "RustDesk.toml";      // id, password, key_confirmed
inline constexpr const char* kRustDeskOptionsFile = "RustDesk2.toml";  // [options]

using TomlStrings = std::map<std::string, std::string, std::less<>>;

// The values of one table of a TOML text ("" for the top level) as text: strings as they are,
// booleans as "true" / "false" (key_confirmed), integers in decimal; other types are left out.
// An error when the text is not TOML; an empty map when the table is missing.
Result<TomlStrings> tomlStrings(std::string_view text, std::string_view table);

// <windowsFolder>\ServiceProfiles\LocalService\AppData\Roaming\RustDesk\config
std::string serviceConfigFolder(std::string_view windowsFolder);

// One table of one of the service's files (kRustDeskMainFile, kRustDeskOptionsFile); the read or
// parse error otherwise.
Result<TomlStrings> readServiceConfig(System& sys, std::string_view windowsFolder, std::string_view file,
                                      std::string_view table);

}  // namespace darvia
