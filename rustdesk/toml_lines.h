#pragma once
// Looking at single lines of the TOML that RustDesk's service writes, for editors that drop some
// lines and keep every other one exactly as it was.
#include <string>
#include <string_view>

namespace darvia {

// The key of a "key = value" line, without spaces or quotes; empty for other lines.
std::string_view tomlLineKey(std::string_view line);

// The table a "[name]" line opens, without spaces or quotes ("" for other lines).
std::string_view tomlLineTable(std::string_view line);

// The text without the tables `dropsTable` names (each header and its lines, up to the next header)
// and without the top-level "key = value" lines whose key `dropsTopKey` names; every other line is
// kept exactly as it was.
std::string tomlWithoutLines(std::string_view text, bool (*dropsTable)(std::string_view table),
                             bool (*dropsTopKey)(std::string_view key));

}  // namespace darvia
