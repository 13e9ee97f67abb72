#include "platform/single_instance_win.h"

#include <windows.h>

#include "core/win_handle.h"
#include "platform/webview_window_win.h"

namespace darvia {

namespace {

// In the session's namespace: copies in other sessions (another user at the same machine) don't
// count.
constexpr wchar_t kInstanceName[] = L"Local\\DarviaAssistenza-Istanza";

void bringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

bool claimSingleInstance() {
  // Held until the process ends: the system releases it then, whatever way the process ends.
  static win::Handle instance;
  if (instance) return true;
  instance.reset(CreateMutexW(nullptr, FALSE, kInstanceName));
  const DWORD created = GetLastError();
  if (instance && created != ERROR_ALREADY_EXISTS) return true;
  // Held by another copy (or made unreachable to us, which also means one is running).
  instance.reset();
  if (HWND window = FindWindowW(win::kWindowClass, nullptr)) bringToFront(window);
  return false;
}

}  // namespace darvia
