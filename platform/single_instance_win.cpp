#include "platform/single_instance_win.h"

#include <windows.h>

#include <sddl.h>

#include <optional>
#include <string>

#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "platform/webview_window_win.h"

namespace darvia {

namespace {

// Only administrators and SYSTEM may open the namespace and the object in it.
constexpr wchar_t kAdminsOnly[] = L"D:(A;;GA;;;BA)(A;;GA;;;SY)";
// How long another copy that has just started may take to show its window.
constexpr DWORD kWindowWaitMs = 3000;
constexpr DWORD kWindowPollMs = 100;

void bringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

// True when the window's process runs elevated: every copy of this program does, and a standard
// user's program, which could make a window of the same class, does not.
bool ownedByElevatedProcess(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0) return false;
  win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  win::Handle token;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return false;
  TOKEN_ELEVATION elevation{};
  DWORD got = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &got) && got == 4 &&
         elevation.TokenIsElevated != 0;
}

// The other copy's window: a top-level window of our class owned by an elevated process.
HWND otherCopysWindow() {
  for (HWND window = FindWindowExW(nullptr, nullptr, win::kWindowClass, nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, win::kWindowClass, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() && ownedByElevatedProcess(window)) return window;
  }
  return nullptr;
}

// The program's private namespace (instance_claim.h), made or opened, and kept open as long as the
// process lives; bound at run time, since a system without private namespaces (Wine) lacks the
// functions.
PrivateNamespace openPrivateNamespace() {
  using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
  using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
  using DeleteBoundaryFn = VOID(WINAPI*)(HANDLE);
  using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
  using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
  static const auto createBoundary =
      win::systemProc<CreateBoundaryFn>(L"kernel32.dll", "CreateBoundaryDescriptorW");
  static const auto addSid = win::systemProc<AddSidFn>(L"kernel32.dll", "AddSIDToBoundaryDescriptor");
  static const auto deleteBoundary =
      win::systemProc<DeleteBoundaryFn>(L"kernel32.dll", "DeleteBoundaryDescriptor");
  static const auto createNamespace =
      win::systemProc<CreateNamespaceFn>(L"kernel32.dll", "CreatePrivateNamespaceW");
  static const auto openNamespace =
      win::systemProc<OpenNamespaceFn>(L"kernel32.dll", "OpenPrivateNamespaceW");
  if (!createBoundary || !addSid || !deleteBoundary || !createNamespace || !openNamespace) {
    return PrivateNamespace::unsupported;
  }
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return PrivateNamespace::failed;
  HANDLE boundary = createBoundary(win::wide(instanceBoundaryName(session)).c_str(), 0);
  if (boundary == nullptr) {
    return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? PrivateNamespace::unsupported
                                                        : PrivateNamespace::failed;
  }
  struct BoundaryHolder {
    HANDLE h;
    DeleteBoundaryFn del;
    ~BoundaryHolder() { del(h); }
  } holder{boundary, deleteBoundary};
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size))
    return PrivateNamespace::failed;
  if (!addSid(&holder.h, admins)) return PrivateNamespace::failed;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminsOnly, SDDL_REVISION_1, &sd, nullptr)) {
    return PrivateNamespace::failed;
  }
  win::LocalMem sdHolder(sd);
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  const std::wstring alias = win::wide(kInstanceNamespace);
  // Never closed: closing it would keep later copies from opening it.
  static HANDLE ns = nullptr;
  if (ns == nullptr) ns = createNamespace(&sa, holder.h, alias.c_str());
  if (ns == nullptr && GetLastError() == ERROR_ALREADY_EXISTS) ns = openNamespace(holder.h, alias.c_str());
  return ns != nullptr ? PrivateNamespace::ready : PrivateNamespace::failed;
}

}  // namespace

InstanceClaim claimSingleInstance() {
  // Held until the process ends: the system releases it then, whatever way the process ends.
  static win::Handle instance;
  if (instance) return InstanceClaim::First;
  if (const std::optional<std::string> name = instanceObjectName(openPrivateNamespace())) {
    instance.reset(CreateMutexW(nullptr, FALSE, win::wide(*name).c_str()));
    const DWORD created = GetLastError();
    if (instance && created != ERROR_ALREADY_EXISTS) return InstanceClaim::First;
  }
  // Held by another copy, or by something else (or made unreachable to us).
  instance.reset();
  for (DWORD waited = 0;; waited += kWindowPollMs) {
    if (HWND window = otherCopysWindow()) {
      bringToFront(window);
      return InstanceClaim::OtherCopyShown;
    }
    if (waited >= kWindowWaitMs) return InstanceClaim::Blocked;
    Sleep(kWindowPollMs);
  }
}

}  // namespace darvia
