#pragma once
// A reader for the TOML that RustDesk's service writes (its files are serialised by Rust's `toml`
// crate): key/value lines, [table] headers, basic and literal strings (also multi-line), integers,
// booleans, and the other TOML values (floats, dates, arrays, inline tables), which are checked
// for their shape and skipped. It keeps the values of one table and reads any input without
// crashing: nesting is bounded, every read is checked against the end of the text, and nothing
// is allocated beyond the values kept.
#include <map>
#include <string>
#include <string_view>

#include "core/error.h"

namespace darvia {

struct TomlValue {
  enum class Kind { string, boolean, integer };
  Kind kind = Kind::string;
  std::string text;  // the string itself, "true" / "false", or the integer in decimal

  bool operator==(const TomlValue&) const = default;
};

using TomlTable = std::map<std::string, TomlValue, std::less<>>;

// The string, boolean and integer values of one table ("" for the top level; a name without
// dots). A table that is missing gives an empty map; a text that is not TOML, or that gives one
// key of that table twice, an error naming the line.
Result<TomlTable> tomlTable(std::string_view text, std::string_view table);

}  // namespace darvia
