#include "platform/session_user_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/secure_folder_win.h"
#include "tests/platform/null_desktop_win.h"

namespace darvia {
namespace {

// The shell's owner, read from the shell window's process token. Wine runs every program as one
// user and starts no shell on its virtual desktop, so the test makes a window of its own the
// shell: its owner is then this program's own user. A shell owned by another user (elevation with
// other credentials) cannot be shown under Wine; the choice of the folder's entries that follows
// from it is tested natively (BrowserDataFolderSddl).
class ShellUser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::windowsHere()) childReport = new std::string(testing::runOnNullDesktop("ShellUser.*"));
  }
  static void TearDownTestSuite() {
    delete childReport;
    childReport = nullptr;
  }
  static inline std::string* childReport = nullptr;
};

TEST_F(ShellUser, IsTheOwnerOfTheShellWindowsProcessAndNobodyWithoutOne) {
  if (testing::ranOnNullDesktop(childReport)) return;
  ASSERT_EQ(GetShellWindow(), nullptr) << "a shell already";
  EXPECT_EQ(win::shellUserSid(), "");
  // No shell: the user logged on to the session is the one at the screen.
  const std::string self = win::processUserSid();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(win::sessionLogonUserSid(), self);
  EXPECT_EQ(win::desktopUser().sid, self);
  EXPECT_EQ(win::desktopUser().found, "utente della sessione");
  EXPECT_FALSE(win::accountName(self).empty());

  using SetShell = BOOL(WINAPI*)(HWND);
  const auto setShellWindow = reinterpret_cast<SetShell>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
  ASSERT_NE(setShellWindow, nullptr);
  HWND shell = CreateWindowExW(0, L"STATIC", L"shell", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(setShellWindow(shell));
  ASSERT_EQ(GetShellWindow(), shell);
  EXPECT_EQ(win::shellUserSid(), self);
  EXPECT_EQ(win::desktopUser().found, "proprietario della shell");
  DestroyWindow(shell);
}

}  // namespace
}  // namespace darvia
