#include "rustdesk/registration_marks.h"

#include "core/text.h"

namespace darvia {

namespace {

// The key of a "key = value" line, without spaces or quotes; empty for other lines.
std::string_view keyOf(std::string_view line) {
  line = trimSpace(line);
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view key = trimSpace(line.substr(0, eq));
  if (key.size() >= 2 && (key.front() == '\'' || key.front() == '"') && key.back() == key.front())
    key = key.substr(1, key.size() - 2);
  return key;
}

// The table a "[name]" line opens ("" for other lines).
std::string_view tableOf(std::string_view line) {
  line = trimSpace(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return {};
  return trimSpace(line.substr(1, line.size() - 2));
}

}  // namespace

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
    const std::string_view table = tableOf(line);
    if (!table.empty()) {
      topLevel = false;
      inMarksTable = table == "keys_confirmed";
      if (inMarksTable) continue;
    } else if (inMarksTable) {
      continue;
    } else if (topLevel && (keyOf(line) == "key_confirmed" || keyOf(line).starts_with("keys_confirmed"))) {
      continue;  // the table may also be written inline or dotted at the top
    }
    kept.append(line);
  }
  return kept;
}

}  // namespace darvia
