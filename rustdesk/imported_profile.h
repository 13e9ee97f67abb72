#pragma once
// After RustDesk's installer ran, while the service is stopped: what its temporary --import-config
// service copied from the installing administrator's own profile goes from the service's two
// files (rustdesk/imported_settings.h says what and why). Each file is written whole in its place
// (rustdesk/service_file_write.h) and read back: a result that does not read back as written, or
// still holds what had to go, is not kept; the file is emptied instead (RustDesk's defaults).
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "core/system.h"

namespace darvia {

// Writes a service file's new content in its place (replaceServiceFile in the program).
using ReplaceFile = Error (*)(const std::string& path, std::string_view content);

// The names removed from each file.
struct ImportedNames {
  std::vector<std::string> options;  // RustDesk2.toml
  std::vector<std::string> main;     // RustDesk.toml
};

// Both files in <windowsFolder>'s service profile; a missing file is nothing imported. Logs the
// names removed, never their values, and gives them in `removed` when asked. An error when a file
// is there but can't be mended.
Error forgetImportedProfile(System& sys, Log& log, const std::string& windowsFolder, ReplaceFile replace,
                            ImportedNames* removed = nullptr);

// After the service's next start: the removed names that its files hold again (RustDesk's server
// writes them whole from memory), each as "<file>: <name>"; empty when every one stayed away.
std::vector<std::string> importedBack(System& sys, const std::string& windowsFolder,
                                      const ImportedNames& removed);

}  // namespace darvia
