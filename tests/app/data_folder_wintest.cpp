#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/startup_win.h"
#include "core/folder_notes.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"

namespace darvia {
namespace {

// The browser's data folder as start-up makes it, in the prefix's own ProgramData\Darvia.
class BrowserDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto programData = win::knownFolderPath(FOLDERID_ProgramData);
    ASSERT_TRUE(programData.ok());
    darvia = programData.value + L"\\Darvia";
    DWORD id = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &id));
    session = id;
    ours = darvia + L"\\" + win::wide(dataFolderName(session));
    setFolderNoteSink(this, [this](const std::string& note) { notes.push_back(note); });
    removeAside();
  }
  void TearDown() override {
    (void)removeBrowserDataFolder();
    clearFolderNoteSink(this);
    removeAside();
  }
  // What earlier rounds moved aside.
  std::vector<std::wstring> aside() {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((ours + L".spostata-*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do found.push_back(darvia + L"\\" + data.cFileName);
    while (FindNextFileW(h, &data));
    FindClose(h);
    return found;
  }
  void removeAside() {
    for (const std::wstring& path : aside()) (void)win::removeTreeNoFollow(path);
  }
  static bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring darvia;
  unsigned long session = 0;
  std::wstring ours;
  std::vector<std::string> notes;
};

// WebView2 lets only one logon session use a data folder, and a copy of the program may run in
// each session: the folder is named for this one, and another session's is never touched.
TEST_F(BrowserDataFolderTest, EachSessionHasItsOwnAndCleansUpOnlyItsOwn) {
  ASSERT_FALSE(win::ensureAdminFolder(darvia, {.usersRead = true, .modifiers = {}}));
  const std::wstring other = darvia + L"\\" + win::wide(dataFolderName(session + 7));
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  win::FileHandle otherFile(CreateFileW((other + L"\\Local State").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(otherFile);

  auto made = freshBrowserDataFolder();
  ASSERT_TRUE(made.ok()) << made.err.message();
  EXPECT_EQ(win::wide(made.value.path), ours);
  EXPECT_TRUE(exists(ours));
  EXPECT_FALSE(removeBrowserDataFolder());
  EXPECT_FALSE(exists(ours));
  EXPECT_TRUE(exists(other + L"\\Local State")) << "another session's folder was touched";
  otherFile.reset();
  (void)win::removeTreeNoFollow(other);
}

// A folder that cannot be emptied (here a file its browser still holds, not shared for deletion;
// on Windows also an entry whose access list shuts the administrators out) does not stop the next
// start: it is moved aside, the move noted for the log, and the folder made anew.
TEST_F(BrowserDataFolderTest, AFolderThatCannotBeEmptiedIsMovedAsideNotInTheWay) {
  auto first = freshBrowserDataFolder();
  ASSERT_TRUE(first.ok()) << first.err.message();
  ASSERT_TRUE(CreateDirectoryW((ours + L"\\EBWebView").c_str(), nullptr));
  win::FileHandle held(CreateFileW((ours + L"\\EBWebView\\lockfile").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(held);

  auto again = freshBrowserDataFolder();
  ASSERT_TRUE(again.ok()) << again.err.message();
  EXPECT_EQ(win::wide(again.value.path), ours);
  EXPECT_FALSE(exists(ours + L"\\EBWebView")) << "the folder was not made anew";
  ASSERT_EQ(aside().size(), 1u);
  EXPECT_TRUE(exists(aside()[0] + L"\\EBWebView\\lockfile"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(win::narrow(ours) + " non si lascia svuotare ("), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("): spostata in " + win::narrow(aside()[0])), std::string::npos) << notes[0];
  held.reset();
}

// An access list that shuts out even the administrators, which the desktop user may give to what
// they make in the data folder, or to a ProgramData\Darvia made before the program ran: the entry
// can be neither looked at nor emptied, only renamed through its parent, which the administrators
// may delete in. (Wine keeps no access lists.)
TEST_F(BrowserDataFolderTest, AnEntryThatShutsOutTheAdministratorsIsMovedAside) {
  if (!win::ownersKept()) GTEST_SKIP() << "no access lists here";
  const auto shutOut = [](const std::wstring& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Only the owner's own right to read and change the access list is left.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;FA;;;BA)(D;;FA;;;SY)", SDDL_REVISION_1,
                                                              &sd, nullptr)) {
      return false;
    }
    const BOOL set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
    return set != FALSE;
  };
  auto first = freshBrowserDataFolder();
  ASSERT_TRUE(first.ok()) << first.err.message();
  ASSERT_TRUE(CreateDirectoryW((ours + L"\\Chiusa").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((ours + L"\\Chiusa\\dentro").c_str(), nullptr));
  ASSERT_TRUE(shutOut(ours + L"\\Chiusa"));
  auto again = freshBrowserDataFolder();
  ASSERT_TRUE(again.ok()) << again.err.message();
  EXPECT_FALSE(exists(ours + L"\\Chiusa"));
  EXPECT_EQ(aside().size(), 1u);

  // ProgramData\Darvia itself, made by someone else and shut: moved aside and made anew.
  (void)removeBrowserDataFolder();
  const std::wstring planted = darvia + L".prova";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(shutOut(planted));
  EXPECT_FALSE(win::ensureAdminFolder(planted, {.usersRead = true, .modifiers = {}}));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((planted + L".spostata-*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "not moved aside";
  FindClose(h);
  EXPECT_FALSE(win::removeTreeNoFollow(planted));
}

}  // namespace
}  // namespace darvia
