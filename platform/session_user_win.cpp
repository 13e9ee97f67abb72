/*
 * Finds the SID of the user at the screen, opens that user's registry hive and puts account names
 * to SIDs. The shell window's process token is asked first; the session's logon name, resolved to
 * a SID, is looked up only when that gives nothing. Failed lookups come back as empty strings,
 * which the choosing functions take as unknown.
 */
#include "platform/session_user_win.h"

#include <windows.h>

#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "core/secure_folder_win.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_handle.h"

namespace darvia::win {

namespace {

// One text of the session's record (WTSQuerySessionInformationW, bound from the system folder).
std::wstring sessionText(DWORD session, WTS_INFO_CLASS what) {
  using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
  using FreeFn = void(WINAPI*)(PVOID);
  // Both functions are looked up once, on the first call, and needed together: text obtained
  // without WTSFreeMemory could not be released.
  static const auto query = systemProc<QueryFn>(L"wtsapi32.dll", "WTSQuerySessionInformationW");
  static const auto release = systemProc<FreeFn>(L"wtsapi32.dll", "WTSFreeMemory");
  if (query == nullptr || release == nullptr) return {};
  LPWSTR text = nullptr;
  DWORD bytes = 0;
  if (!query(WTS_CURRENT_SERVER_HANDLE, session, what, &text, &bytes) || text == nullptr) return {};
  std::wstring out(text);
  release(text);
  return out;
}

}  // namespace

std::string shellUserSid() {
  HWND shell = GetShellWindow();
  if (shell == nullptr) return {};
  DWORD processId = 0;
  if (GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) return {};
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  Handle token;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return {};
  return tokenUserSid(token.get());
}

std::string sessionLogonUserSid() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return {};
  const std::wstring user = sessionText(session, WTSUserName);
  if (user.empty()) return {};
  const std::wstring domain = sessionText(session, WTSDomainName);
  const std::wstring account = domain.empty() ? user : domain + L"\\" + user;
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use{};
  // This first call passes no buffers and is expected to fail; it only fills in the sizes. A SID
  // size still at zero means the name was not resolved.
  LookupAccountNameW(nullptr, account.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return {};
  std::vector<unsigned char> sid(sidSize);
  std::vector<wchar_t> domainBuf(domainSize + 1);
  if (!LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sidSize, domainBuf.data(), &domainSize,
                          &use)) {
    return {};
  }
  // A name can also resolve to a group, a computer or a domain, whose SID is not a user's.
  if (use != SidTypeUser) return {};
  return sidText(sid.data());
}

DesktopUser desktopUser() {
  const std::string shell = shellUserSid();
  return chooseDesktopUser(shell, shell.empty() ? sessionLogonUserSid() : std::string());
}

DesktopUserHive::DesktopUserHive(const std::string& desktopSid) {
  const std::string self = processUserSid();
  HKEY hive = nullptr;
  // The hive of a user who is not logged on is not loaded: HKEY_USERS has no key of that SID.
  const bool loaded =
      !hiveToRead(desktopSid, self, true).empty() &&
      RegOpenKeyExW(HKEY_USERS, wide(desktopSid).c_str(), 0, KEY_READ, &hive) == ERROR_SUCCESS;
  // The first hiveToRead call assumes a loaded hive, to skip the open for an unknown user or our
  // own; this one uses the real result. key_ is replaced only when the open succeeded.
  if (!hiveToRead(desktopSid, self, loaded).empty()) key_ = hive;
}

DesktopUserHive::~DesktopUserHive() {
  // HKEY_CURRENT_USER is a predefined key that the constructor did not open, so only an opened
  // hive is closed.
  if (key_ != HKEY_CURRENT_USER) RegCloseKey(key_);
}

std::string accountName(const std::string& sidString) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(wide(sidString).c_str(), &sid)) return {};
  // Windows allocates this SID for the caller, so the holder takes it before the returns below.
  LocalMem holder(sid);
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
  return domainSize > 0 ? narrow(std::wstring(domain) + L"\\" + name) : narrow(name);
}

}  // namespace darvia::win
