#include "rustdesk/registration_marks.h"

#include "rustdesk/toml_lines.h"

namespace darvia {

std::string withoutRegistrationMarks(std::string_view text) {
  return tomlWithoutLines(
      text, [](std::string_view table) { return table == "keys_confirmed"; },
      [](std::string_view key) {
        // the table may also be written inline or dotted at the top
        return key == "key_confirmed" || key.starts_with("keys_confirmed");
      });
}

}  // namespace darvia
