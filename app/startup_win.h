#pragma once
// The Windows pieces of start-up (app/startup.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "core/error.h"

namespace darvia {

// True only when the process's token reports elevation: the query succeeds, answers exactly the
// 4 bytes of TOKEN_ELEVATION, and its flag is not zero.
bool processIsElevated();

// A modal message box with no owner window, the program's title as caption, the text and the
// style flags (as MessageBoxW takes them). Returns when the user dismisses it.
void messageBox(std::string_view text, std::uint32_t flags);

// Makes the browser's data folder fresh (StartupEnv::freshDataFolder) inside ProgramData\Darvia
// (the known folder, made or mended as ensureAdminFolder does), which stays held open until
// removeBrowserDataFolder: an access list of SYSTEM and Administrators and, to read, write and
// delete, the user at the screen (win::desktopUser); an error when that user is not found.
Result<BrowserDataFolder> freshBrowserDataFolder();
// Removes it again (StartupEnv::removeDataFolder).
Error removeBrowserDataFolder();

// Removes the WEBVIEW2_* variables from the process's environment (StartupEnv::clearEngineOverrides)
// and returns their names.
std::vector<std::string> clearEngineOverrides();

}  // namespace darvia
