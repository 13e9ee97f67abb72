#include "rustdesk/registration_marks.h"

#include "rustdesk/toml_lines.h"
#include "rustdesk/toml_reader.h"

namespace darvia {

std::optional<std::string> withoutRegistrationMarks(std::string_view text) {
  std::string kept = tomlWithoutLines(
      text, [](std::string_view table) { return table == "keys_confirmed"; },
      [](std::string_view key) {
        // the table may also be written inline or dotted at the top
        return key == "key_confirmed" || key.starts_with("keys_confirmed");
      });
  // Proven only when what is left reads as TOML with neither mark (a line that looks like a table
  // header inside a multi-line string misleads the line edit).
  const Result<TomlTable> top = tomlTable(kept, "");
  const Result<TomlTable> hosts = tomlTable(kept, "keys_confirmed");
  if (!top.ok() || top.value.count("key_confirmed") || !hosts.ok() || !hosts.value.empty())
    return std::nullopt;
  return kept;
}

}  // namespace darvia
