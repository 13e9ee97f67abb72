#include "rustdesk/registration_marks.h"

#include "rustdesk/toml_lines.h"

namespace darvia {

std::string withoutRegistrationMarks(std::string_view text) {
  std::string kept;
  bool topLevel = true;       // before the first table header
  bool inMarksTable = false;  // inside [keys_confirmed]
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    at = end;
    const std::string_view table = tomlLineTable(line);
    if (!table.empty()) {
      topLevel = false;
      inMarksTable = table == "keys_confirmed";
      if (inMarksTable) continue;
    } else if (inMarksTable) {
      continue;
    } else if (topLevel &&
               (tomlLineKey(line) == "key_confirmed" || tomlLineKey(line).starts_with("keys_confirmed"))) {
      continue;  // the table may also be written inline or dotted at the top
    }
    kept.append(line);
  }
  return kept;
}

}  // namespace darvia
