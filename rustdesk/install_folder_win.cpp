#include <windows.h>
// after windows.h
#include <aclapi.h>

#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "rustdesk/install_folder.h"

namespace darvia {

namespace {

// The text of a value as RustDesk's registry crate reads it: REG_SZ or REG_EXPAND_SZ, unexpanded.
std::string installLocation(const char* key) {
  const std::wstring k = win::wide(key);
  constexpr DWORD kinds = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, k.c_str(), L"InstallLocation", kinds, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size < sizeof(wchar_t))
    return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, k.c_str(), L"InstallLocation", kinds, nullptr, value.data(), &size) !=
      ERROR_SUCCESS)
    return {};
  value.resize(wcsnlen(value.c_str(), value.size()));
  return win::narrow(value);
}

// otherWriter of a file or folder that exists; empty when it doesn't.
std::string writerOf(const std::wstring& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD got = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                          nullptr, &dacl, nullptr, &sd);
  if (got == ERROR_FILE_NOT_FOUND || got == ERROR_PATH_NOT_FOUND) return {};
  if (got != ERROR_SUCCESS) return "?";
  win::LocalMem held(sd);
  if (!dacl) return "S-1-1-0";  // no access list: everyone may do everything
  std::vector<AccessEntry> entries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    entries.push_back({win::sidText(const_cast<DWORD*>(&allowed->SidStart)), allowed->Mask, true,
                       (header->AceFlags & INHERIT_ONLY_ACE) != 0});
  }
  return otherWriter(win::sidText(owner), entries);
}

}  // namespace

RustDeskFolder findRustDeskFolder(System& sys) {
  std::vector<std::string> locations;
  for (const char* key : kRustDeskInstallKeys) locations.push_back(installLocation(key));
  auto programFiles = sys.systemFolder(SystemFolder::ProgramFiles);
  RustDeskFolder found =
      rustDeskFolderFrom(locations, programFiles.ok() ? programFiles.value : std::string());
  // Elsewhere than where Windows keeps programs, the folder may be anyone's: it is used only when
  // it is a real folder (no link on the way) that only administrators may change. Wine keeps no
  // owners or access lists to judge.
  if (!found.fromRegistry || !found.problem.empty()) return found;
  const std::wstring folder = win::wide(found.folder);
  if (win::refuseReparsePoints(folder)) {
    found.problem = unusableFolder(found.folder, "una cartella raggiunta attraverso un collegamento");
  } else if (win::ownersKept() && (!writerOf(folder).empty() || !writerOf(win::wide(found.exe)).empty())) {
    found.problem = unusableFolder(found.folder, kOthersMayChange);
  }
  if (!found.problem.empty()) found.exe.clear();
  return found;
}

}  // namespace darvia
