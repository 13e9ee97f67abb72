#include "app/startup_win.h"

#include <windows.h>

#include "app/startup.h"
#include "core/folder_policy.h"
#include "core/secure_folder_win.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/session_user_win.h"

namespace darvia {

bool processIsElevated() {
  win::Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD got = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &got)) return false;
  return got == 4 && elevation.TokenIsElevated != 0;
}

Error freshBrowserDataFolder(const std::string& path) {
  auto folder = win::toWide(path);
  if (!folder.ok()) return folder.err;
  return win::createFreshProtectedFolder(folder.value,
                                         browserDataAccess(win::shellUserSid(), win::processUserSid()));
}

void messageBox(std::string_view text, std::uint32_t flags) {
  // Bound from user32.dll in the system folder on first use.
  static const auto messageBoxW = win::systemProc<decltype(&::MessageBoxW)>(L"user32.dll", "MessageBoxW");
  if (messageBoxW == nullptr) return;
  messageBoxW(nullptr, win::wide(text).c_str(), win::wide(kTitle).c_str(), flags);
}

}  // namespace darvia
