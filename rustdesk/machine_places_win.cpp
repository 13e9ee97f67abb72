/*
 * Asks Windows for its system folder and returns it as narrow text.
 */
#include <windows.h>

#include "core/wide_win.h"
#include "rustdesk/machine_places.h"

namespace darvia {

std::string systemWindowsFolder() {
  wchar_t path[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH + 1);
  // Zero means failure; when the buffer is too small the call returns the size needed, not a
  // length.
  if (n == 0 || n > MAX_PATH) return {};
  return win::narrow(std::wstring_view(path, n));
}

}  // namespace darvia
