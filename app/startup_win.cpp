#include "app/startup_win.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/folder_policy.h"
#include "core/format.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"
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

namespace {

// The program's own folder, held open from the making of the data folder to its removal: no link
// followed on the way, and neither renamed nor replaced meanwhile.
struct DataFolderPlace {
  win::FileHandle parent;
  std::wstring name;
};

DataFolderPlace& dataFolderPlace() {
  static auto* place = new DataFolderPlace();
  return *place;
}

}  // namespace

Result<BrowserDataFolder> freshBrowserDataFolder() {
  // The browser runs as the user at the screen, who may not be this program's own user: a folder
  // opened to anyone else would be one it cannot use.
  const win::DesktopUser user = win::desktopUser();
  if (user.sid.empty()) {
    return Error::msg(
        "non si trova l'utente del desktop (né il proprietario della shell né l'utente della sessione), "
        "per il quale aprire la cartella");
  }
  // The known folder, never TMP or TEMP, which the user sets.
  auto programData = win::knownFolderPath(FOLDERID_ProgramData);
  if (!programData.ok()) return programData.err;
  const std::wstring ours = programData.value + L"\\Darvia";
  if (Error e = win::ensureAdminFolder(ours, {.usersRead = true, .modifiers = {}})) return e;
  auto parent = win::openFolderNoLink(ours);
  if (!parent.ok()) return parent.err;
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return lastWindowsError();
  const std::wstring name = win::wide(dataFolderName(session));
  auto made = win::createFreshFolderIn(parent.value.get(), name, browserDataAccess(user.sid));
  if (!made.ok()) return made.err;
  DataFolderPlace& place = dataFolderPlace();
  place.parent = std::move(parent.value);
  place.name = name;
  const std::string account = win::accountName(user.sid);
  return BrowserDataFolder{
      win::narrow(made.value),
      format("%s (%s, %s)", account.empty() ? "account senza nome" : account, user.sid, user.found)};
}

Error removeBrowserDataFolder() {
  DataFolderPlace& place = dataFolderPlace();
  if (!place.parent) return {};
  // What cannot go now is moved aside by the next start (win::createFreshFolderIn).
  Error e = win::removeTreeIn(place.parent.get(), place.name);
  place.parent.reset();
  return e;
}

std::vector<std::string> clearEngineOverrides() {
  constexpr std::wstring_view prefix = L"WEBVIEW2_";
  std::vector<std::wstring> found;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      const std::size_t equals = text.find(L'=', 1);  // "=C:=C:\…" entries start with '='
      const std::wstring_view name = text.substr(0, equals);
      if (name.size() >= prefix.size() &&
          CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                               static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL) {
        found.emplace_back(name);
      }
    }
    FreeEnvironmentStringsW(block);
  }
  std::vector<std::string> names;
  for (const std::wstring& name : found) {
    SetEnvironmentVariableW(name.c_str(), nullptr);
    names.push_back(win::narrow(name));
  }
  return names;
}

void messageBox(std::string_view text, std::uint32_t flags) {
  // Bound from user32.dll in the system folder on first use.
  static const auto messageBoxW = win::systemProc<decltype(&::MessageBoxW)>(L"user32.dll", "MessageBoxW");
  if (messageBoxW == nullptr) return;
  messageBoxW(nullptr, win::wide(text).c_str(), win::wide(kTitle).c_str(), flags);
}

}  // namespace darvia
