#pragma once
// Window tests under Wine without a display: this thread cannot make top-level windows there, so
// such tests run in a child of the test program on a virtual desktop with Wine's null display
// driver (windows exist, nothing is shown), and each test in the parent reports the child's outcome.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/wide_win.h"

namespace darvia::testing {

// Whether this thread can make top-level windows. Under Wine without a display it cannot; then
// the window tests run in a child of this program on a virtual desktop with Wine's null display
// driver (windows exist, nothing is shown).
inline bool windowsHere() {
  HWND probe =
      CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (probe != nullptr) DestroyWindow(probe);
  return probe != nullptr;
}

// Runs the tests matching `filter` in a child of this program on that virtual desktop, and returns
// the child's GoogleTest XML report (empty when it could not run). The child's output goes to ours.
inline std::string runOnNullDesktop(const std::string& filter) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() /
      ("darvia-host-tests-" + std::to_string(GetCurrentProcessId()) + ".xml");
  std::error_code ec;
  std::filesystem::remove(report, ec);
  std::wstring command = L"explorer.exe /desktop=DarviaHostTests,1024x768,null \"" + std::wstring(exe) +
                         L"\" --gtest_filter=" + win::wide(filter) + L" --gtest_output=xml:" +
                         report.wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return {};
  if (WaitForSingleObject(pi.hProcess, 300000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(report);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(report, ec);
  return xml;
}

// For a test whose suite ran in the child (`childReport` is the child's report, null when the
// suite runs here): true when this test ran there, its outcome there then being this test's.
inline bool ranOnNullDesktop(const std::string* childReport) {
  if (childReport == nullptr) return false;
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const size_t at = childReport->find("<testcase name=\"" + name + "\"");
  if (at == std::string::npos) {
    ADD_FAILURE() << "did not run on the virtual desktop (see the output above)";
    return true;
  }
  const size_t end = childReport->find("</testcase>", at);
  const size_t next = childReport->find("<testcase ", at + 1);
  const std::string entry = childReport->substr(at, std::min(end, next) - at);
  EXPECT_EQ(entry.find("<failure"), std::string::npos)
      << "failed on the virtual desktop (see the output above)";
  return true;
}

}  // namespace darvia::testing
