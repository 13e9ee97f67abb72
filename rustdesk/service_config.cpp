/*
 * Flattens one table of a RustDesk TOML file into a map of strings. readServiceConfig builds the
 * path with serviceConfigFolder, reads the file through System and passes the text to tomlStrings.
 * A failed read or parse comes back as an error, so callers can tell it from an empty map.
 */
#include "rustdesk/service_config.h"

#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "core/format.h"
#include "core/text.h"

namespace darvia {

Result<TomlStrings> tomlStrings(std::string_view text, std::string_view table) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& err = parsed.error();
    return errorf("file TOML non valido (riga %d): %s", static_cast<int>(err.source().begin.line),
                  std::string(err.description()));
  }
  TomlStrings values;
  // Points into parsed, which dies with this call; the loop therefore copies names and values out.
  const toml::table* where = &parsed.table();
  // The name is looked up as one key, not as a dotted path; as_table gives null if it holds
  // something else.
  if (!table.empty()) where = parsed.table()[table].as_table();
  if (!where) return values;
  for (const auto& [name, node] : *where) {
    if (const auto* text = node.as_string()) {
      values.emplace(std::string(name.str()), text->get());
    } else if (const auto* flag = node.as_boolean()) {
      values.emplace(std::string(name.str()), flag->get() ? "true" : "false");
    } else if (const auto* number = node.as_integer()) {
      values.emplace(std::string(name.str()), std::to_string(number->get()));
    }
  }
  return values;
}

std::string serviceConfigFolder(std::string_view windowsFolder) {
  return joinPath(
      {std::string(windowsFolder), "ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config"});
}

Result<TomlStrings> readServiceConfig(System& sys, std::string_view windowsFolder, std::string_view file,
                                      std::string_view table) {
  const std::string path = joinPath({serviceConfigFolder(windowsFolder), std::string(file)});
  Result<std::string> content = sys.readFile(path);
  if (!content.ok()) return content.err;
  return tomlStrings(content.value, table);
}

}  // namespace darvia
