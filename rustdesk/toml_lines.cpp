#include "rustdesk/toml_lines.h"

#include "core/text.h"

namespace darvia {

namespace {

std::string_view unquoted(std::string_view name) {
  name = trimSpace(name);
  // One quoted part only: 'a'.'b' is a dotted name and stays as it is.
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.find(name.front(), 1) == name.size() - 1)
    name = name.substr(1, name.size() - 2);
  return name;
}

}  // namespace

std::string_view tomlLineKey(std::string_view line) {
  line = trimSpace(line);
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return unquoted(line.substr(0, eq));
}

std::string_view tomlLineTable(std::string_view line) {
  line = trimSpace(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return {};
  return unquoted(line.substr(1, line.size() - 2));
}

std::string tomlWithoutLines(std::string_view text, bool (*dropsTable)(std::string_view),
                             bool (*dropsTopKey)(std::string_view)) {
  std::string kept;
  bool topLevel = true;    // before the first table header
  bool inDropped = false;  // inside a dropped table
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    at = end;
    const std::string_view table = tomlLineTable(line);
    if (!table.empty()) {
      topLevel = false;
      inDropped = dropsTable(table);
      if (inDropped) continue;
    } else if (inDropped || (topLevel && dropsTopKey(tomlLineKey(line)))) {
      continue;
    }
    kept.append(line);
  }
  return kept;
}

}  // namespace darvia
