#include <windows.h>

#include "core/wide_win.h"
#include "rustdesk/machine_places.h"

namespace darvia {

std::string systemWindowsFolder() {
  wchar_t path[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return win::narrow(std::wstring_view(path, n));
}

bool rustDeskPipeExists() {
  // Waits at most 1 ms for a free instance; only the name's existence matters here.
  if (WaitNamedPipeW(L"\\\\.\\pipe\\RustDesk\\query", 1)) return true;
  return GetLastError() == ERROR_SEM_TIMEOUT;
}

}  // namespace darvia
