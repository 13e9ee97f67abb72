/*
 * Runs the Windows helpers against the real system: error texts, files, known folders and library
 * loading. The file tests each start from an emptied folder of their own under the system's
 * temporary one and remove it at the end. The folder test changes the environment of the whole
 * process, so it records the variables first and puts them back last.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/sysdll_win.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "rustdesk/install_folder.h"
#include "tests/support/process_env_win.h"
#include "tests/support/temp_dir_win.h"

namespace darvia {
namespace {

// Clears what an interrupted run may have left, ignoring that result since there is usually
// nothing to remove, then makes the folder afresh. The creating call's result tests true on
// failure, hence EXPECT_FALSE.
std::string tempFolder(const char* name) {
  const std::string dir = testing::systemTempDir();
  EXPECT_FALSE(dir.empty());
  std::string path = dir + "\\" + name;
  (void)realSystem().removeTree(path);
  EXPECT_FALSE(realSystem().createDirectories(path));
  return path;
}

TEST(WindowsErrorText, SystemTextWithoutTrailingLineBreaksOrTheFallback) {
  const std::string text = windowsErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  // Bit 29 marks codes Windows keeps for applications, so the system has no text for this one and
  // the fallback shows it in decimal.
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
  // Drops the writer before the folder goes: on Windows an open file can keep its folder from
  // being removed.
  out.value.reset();
  EXPECT_TRUE(realSystem().fileExists(file));
  EXPECT_FALSE(realSystem().fileExists(dir));
  EXPECT_FALSE(realSystem().fileExists(dir + "\\missing.exe"));
  // The explicit length keeps the NUL inside the path; a plain C string would end at "a".
  EXPECT_FALSE(realSystem().fileExists(std::string("a\0b", 3)));
  // Not valid UTF-8, so no UTF-16 path can stand for it: the answer is no.
  EXPECT_FALSE(realSystem().fileExists("\xff"));
  EXPECT_FALSE(realSystem().removeTree(dir));
  EXPECT_FALSE(realSystem().fileExists(file));
}

TEST(System, ComputerName) { EXPECT_FALSE(realSystem().computerName().empty()); }

// UAC builds an elevated program's environment from the user's own HKCU\Environment: the folders
// the program writes to or runs from must not move when the variables do, nor become relative
// when they are unset.
TEST(System, FoldersAndRdExeIgnoreTheEnvironment) {
  // The order matters: before[i] and saved[i] belong to cases[i], and the checks below use 0 for
  // Program Files, 2 for Windows and 3 for System32.
  const std::vector<std::pair<SystemFolder, const wchar_t*>> cases = {
      {SystemFolder::ProgramFiles, L"ProgramFiles"},
      {SystemFolder::ProgramData, L"ProgramData"},
      {SystemFolder::Windows, L"WINDIR"},
      {SystemFolder::System32, L"SystemRoot"},
  };
  std::vector<std::string> before;
  for (const auto& [folder, variable] : cases) {
    auto got = realSystem().systemFolder(folder);
    ASSERT_TRUE(got.ok()) << got.err.message();
    // Guards the substr below, which needs a drive letter, a colon and a backslash.
    ASSERT_GE(got.value.size(), 3u);
    EXPECT_EQ(got.value.substr(1, 2), ":\\") << got.value;
    EXPECT_NE(got.value.back(), '\\') << got.value;
    before.push_back(got.value);
  }
  EXPECT_EQ(before[3], before[2] + "\\system32") << "the system folder lies in the Windows folder";
  // Without RustDesk's registry keys, its program is looked for in the system's own Program Files.
  const auto rdExe = [] {
    auto programFiles = realSystem().systemFolder(SystemFolder::ProgramFiles);
    return rustDeskFolderFrom({}, programFiles.ok() ? programFiles.value : std::string()).exe;
  };
  EXPECT_EQ(rdExe(), before[0] + "\\RustDesk\\rustdesk.exe");

  std::vector<std::optional<std::string>> saved;
  for (const auto& c : cases) saved.push_back(testing::processEnv(win::narrow(c.second)));
  const std::wstring planted = L"C:\\users\\Public\\Programmi àè";
  // Two rounds: first a misleading folder with non-ASCII letters, then null, which deletes the
  // variables.
  for (const wchar_t* value : {planted.c_str(), static_cast<const wchar_t*>(nullptr)}) {
    for (const auto& c : cases) SetEnvironmentVariableW(c.second, value);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      auto got = realSystem().systemFolder(cases[i].first);
      // EXPECT rather than ASSERT: a failed ASSERT would leave the test before the variables are
      // restored.
      EXPECT_TRUE(got.ok() && got.value == before[i]) << before[i];
    }
    EXPECT_EQ(rdExe(), before[0] + "\\RustDesk\\rustdesk.exe");
  }
  // A variable that was unset at the start has no saved value and is deleted again, not left
  // empty.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SetEnvironmentVariableW(cases[i].second, saved[i] ? win::wide(*saved[i]).c_str() : nullptr);
  }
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
  // Must land at the current end of the file. Written at the first writer's own offset, 5, it
  // would cover "two" and leave "one\r\nthree\r\n".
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
  // Stops here on null, for which GetModuleFileNameW would give the test program's own path.
  ASSERT_NE(m, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(m, path, MAX_PATH), 0u);
  wchar_t sys[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(sys, MAX_PATH), 0u);
  // Compares only the leading wcslen(sys) characters and ignores case, as the two calls may spell
  // the folder differently.
  EXPECT_EQ(_wcsnicmp(path, sys, wcslen(sys)), 0) << win::narrow(path);
  EXPECT_EQ(win::systemLibrary(L"no-such-library-darvia.dll"), nullptr);
}

}  // namespace
}  // namespace darvia
