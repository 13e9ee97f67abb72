#include "platform/single_instance_win.h"

#include <windows.h>

#include "core/win_handle.h"
#include "platform/webview_window_win.h"

namespace darvia {

namespace {

// In the session's namespace: copies in other sessions (another user at the same machine) don't
// count.
constexpr wchar_t kInstanceName[] = L"Local\\DarviaAssistenza-Istanza";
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

}  // namespace

InstanceClaim claimSingleInstance() {
  // Held until the process ends: the system releases it then, whatever way the process ends.
  static win::Handle instance;
  if (instance) return InstanceClaim::First;
  instance.reset(CreateMutexW(nullptr, FALSE, kInstanceName));
  const DWORD created = GetLastError();
  if (instance && created != ERROR_ALREADY_EXISTS) return InstanceClaim::First;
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
