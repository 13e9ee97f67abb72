#pragma once
// Tests of what only Windows can show (a private namespace, another account's desktop, UIPI) run
// on Windows and skip themselves under Wine, which lacks the behaviour. Only the tests ask which
// of the two they run on; the program never does.
#include <windows.h>

#include <gtest/gtest.h>

namespace darvia::testing {

// True under Wine: its ntdll exports wine_get_version, Windows' has no such function.
inline bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace darvia::testing

// The first statement of a Windows-only test: under Wine it is reported as skipped, with why.
#define DARVIA_WINDOWS_ONLY(why)                                                 \
  do {                                                                           \
    if (::darvia::testing::underWine()) GTEST_SKIP() << "Windows only: " << why; \
  } while (0)
