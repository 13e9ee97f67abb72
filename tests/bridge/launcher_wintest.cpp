#include <windows.h>

#include <gtest/gtest.h>

#include "bridge/launcher.h"
#include "bridge/launcher_win.h"

namespace darvia {
namespace {

// Notepad is named by its full path in the system folder, so a "notepad.exe" lying next to the
// program (a USB stick, the Downloads folder) or anywhere on the search path is never started.
TEST(Launcher, NotepadIsTakenFromTheSystemFolder) {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::wstring program = notepadProgram();
  EXPECT_EQ(program, std::wstring(dir, n) + L"\\notepad.exe");
  const DWORD attributes = GetFileAttributesW(program.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The shell is asked on a task of its own: the window's thread never waits for Explorer (or, with
// no shell, for the message box that names the log's place).
TEST(Launcher, ReturnsAtOnceLeavingTheShellToATaskOfItsOwn) {
  EXPECT_TRUE(realLauncher([](const std::string&) {
              }).openInNotepad("C:\\ProgramData\\Darvia Test\\installazione assistenza.log"));
}

}  // namespace
}  // namespace darvia
