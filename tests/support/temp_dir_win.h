#pragma once
// The test program's temporary folder, as Windows reports it (no trailing separator): the program
// itself never uses one, so System has no call for it.
#include <windows.h>

#include <string>

#include "core/wide_win.h"

namespace darvia::testing {

inline std::string systemTempDir() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) return {};
  std::wstring dir(buf, n);
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return win::narrow(dir);
}

}  // namespace darvia::testing
