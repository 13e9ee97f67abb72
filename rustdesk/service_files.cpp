#include "rustdesk/service_files.h"

#include "core/text.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/own_profile.h"

namespace darvia {

Result<TomlStrings> RustDeskFiles::serviceOptions() {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return Error::msg("cartella di Windows sconosciuta");
  return readServiceConfig(*sys_, windows, kRustDeskOptionsFile, "options");
}

std::string RustDeskFiles::serviceOptionsPath() {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return {};
  return joinPath({serviceConfigFolder(windows), kRustDeskOptionsFile});
}

Result<std::string> RustDeskFiles::servicePasswordStorage() {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return Error::msg("cartella di Windows sconosciuta");
  const Result<TomlStrings> main = readServiceConfig(*sys_, windows, kRustDeskMainFile, "");
  if (!main.ok()) return main.err;
  const auto it = main.value.find("password");
  return it == main.value.end() ? std::string() : it->second;
}

RegistrationCheck RustDeskFiles::serverRegistration(std::string_view serverHost) {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return {Registration::noFile, "cartella di Windows sconosciuta"};
  return darvia::serverRegistration(*sys_, windows, serverHost);
}

Result<std::string> RustDeskFiles::forgetOwnPassword() { return darvia::forgetOwnPassword(); }

std::string RustDeskFiles::fileStamp(const std::string& path) { return fileStampOf(path); }

}  // namespace darvia
