#include "rustdesk/service_config.h"

#include "core/format.h"
#include "core/text.h"
#include "rustdesk/toml_reader.h"

namespace darvia {

Result<TomlStrings> tomlStrings(std::string_view text, std::string_view table) {
  Result<TomlTable> parsed = tomlTable(text, table);
  if (!parsed.ok()) return parsed.err;
  TomlStrings values;
  for (auto& [name, value] : parsed.value) values.emplace(name, std::move(value.text));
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
