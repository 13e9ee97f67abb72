#include <windows.h>
// after windows.h
#include <aclapi.h>

#include "core/folder_policy.h"
#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "rustdesk/install_folder.h"

namespace darvia {

namespace {

// The text of a value as RustDesk's registry crate reads it: REG_SZ or REG_EXPAND_SZ, unexpanded.
// One longer than any folder Windows takes reads as "?", which no check lets through.
std::string installLocation(const char* key) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  const LSTATUS got =
      RegGetValueW(HKEY_LOCAL_MACHINE, win::wide(key).c_str(), L"InstallLocation",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size);
  if (got == ERROR_MORE_DATA) return "?";
  return got == ERROR_SUCCESS ? win::narrow(value) : std::string();
}

// Whether someone besides the administrators may change the file or folder (when it exists):
// its owner, or an entry of its access list that allows it.
bool othersMayChangePath(const std::wstring& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD got = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                          nullptr, &dacl, nullptr, &sd);
  if (got == ERROR_FILE_NOT_FOUND || got == ERROR_PATH_NOT_FOUND) return false;
  if (got != ERROR_SUCCESS) return true;
  win::LocalMem held(sd);
  // No access list at all lets everyone do everything.
  if (!dacl || !trustedOwner(win::sidText(owner), {}, true)) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    if (othersMayChange(win::sidText(&ace->SidStart), ace->Mask,
                        (ace->Header.AceFlags & INHERIT_ONLY_ACE) != 0))
      return true;
  }
  return false;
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
  } else if (win::ownersKept() &&
             (othersMayChangePath(folder) || othersMayChangePath(win::wide(found.exe)))) {
    found.problem = unusableFolder(found.folder, kOthersMayChange);
  }
  if (!found.problem.empty()) found.exe.clear();
  return found;
}

}  // namespace darvia
