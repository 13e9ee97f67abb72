#include <windows.h>

#include <gtest/gtest.h>

#include "core/rd_exe.h"
#include "core/sysdll_win.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia {
namespace {

std::string tempFolder(const char* name) {
  auto dir = realSystem().tempDir();
  EXPECT_TRUE(dir.ok());
  std::string path = dir.value + "\\" + name;
  (void)realSystem().removeTree(path);
  EXPECT_FALSE(realSystem().createDirectories(path));
  return path;
}

TEST(WindowsErrorText, SystemTextWithoutTrailingLineBreaksOrTheFallback) {
  const std::string text = windowsErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  EXPECT_EQ(windowsErrorText(0x2E4A0001u), "winapi error #776601601");
  const Error err = windowsError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(windowsCodeOf(err), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
}

TEST(FileExists, FilesYesFoldersAndMissingNo) {
  const std::string dir = tempFolder("darvia-fileexists");
  const std::string file = dir + "\\a.txt";
  auto out = realSystem().openAppend(file);
  ASSERT_TRUE(out.ok());
  ASSERT_TRUE(out.value->append("x"));
  out.value.reset();
  EXPECT_TRUE(realSystem().fileExists(file));
  EXPECT_FALSE(realSystem().fileExists(dir));
  EXPECT_FALSE(realSystem().fileExists(dir + "\\missing.exe"));
  EXPECT_FALSE(realSystem().fileExists(std::string("a\0b", 3)));
  EXPECT_FALSE(realSystem().fileExists("\xff"));
  EXPECT_FALSE(realSystem().removeTree(dir));
  EXPECT_FALSE(realSystem().fileExists(file));
}

TEST(System, ComputerNameEnvAndRdExe) {
  EXPECT_FALSE(realSystem().computerName().empty());
  SetEnvironmentVariableW(L"ProgramFiles", L"C:\\Programmi àè");
  EXPECT_EQ(rdExePath(realSystem()), "C:\\Programmi àè\\RustDesk\\rustdesk.exe");
  SetEnvironmentVariableW(L"ProgramFiles", nullptr);
  EXPECT_EQ(rdExePath(realSystem()), "RustDesk\\rustdesk.exe");
}

TEST(System, AppendFileIsSharedAndAppendsOnly) {
  const std::string dir = tempFolder("darvia-append");
  const std::string file = dir + "\\log.txt";
  auto a = realSystem().openAppend(file);
  auto b = realSystem().openAppend(file);  // a second writer is allowed (shared for writing)
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_TRUE(a.value->append("one\r\n"));
  EXPECT_TRUE(b.value->append("two\r\n"));
  EXPECT_TRUE(a.value->append("three\r\n"));
  auto read = realSystem().readFile(file);  // readable while open
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, "one\r\ntwo\r\nthree\r\n");
  a.value.reset();
  b.value.reset();
  EXPECT_FALSE(realSystem().removeTree(dir));
}

TEST(SystemDll, LoadsFromTheSystemFolderOnly) {
  win::restrictDllSearch();
  HMODULE m = win::systemLibrary(L"winhttp.dll");
  ASSERT_NE(m, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m, path, MAX_PATH), 0u);
  wchar_t sys[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(sys, MAX_PATH), 0u);
  EXPECT_EQ(_wcsnicmp(path, sys, wcslen(sys)), 0) << win::narrow(path);
  EXPECT_EQ(win::systemLibrary(L"no-such-library-darvia.dll"), nullptr);
}

}  // namespace
}  // namespace darvia
