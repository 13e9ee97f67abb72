#pragma once
// Looking at single lines of the TOML that RustDesk's service writes, for editors that drop some
// lines and keep every other one exactly as it was.
#include <string_view>

namespace darvia {

// The key of a "key = value" line, without spaces or quotes; empty for other lines.
std::string_view tomlLineKey(std::string_view line);

// The table a "[name]" line opens, without spaces or quotes ("" for other lines).
std::string_view tomlLineTable(std::string_view line);

}  // namespace darvia
