// One of the program's folders made first by another account, as a standard user of the machine
// can (ProgramData lets every user make folders): owned by that account, with an access list that
// lets in nobody else, Administrators included. The elevated program cannot look inside, yet must
// neither fail nor use it: it moves it aside (a rename through the parent, which Administrators
// control) and makes its own. Wine keeps no owners and enforces no access lists: Windows only.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/folder_notes.h"
#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "tests/support/temp_dir_win.h"
#include "tests/support/windows_only_win.h"

namespace darvia::admin_folder_acl {
namespace {

// An account of no one on this machine: the folder's owner and the only one let in.
constexpr wchar_t kOtherUser[] = L"S-1-5-21-1000000001-1000000002-1000000003-1001";

// A privilege of the process's token enabled while it lives.
class EnabledPrivilege {
 public:
  explicit EnabledPrivilege(const wchar_t* name) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token_.put())) return;
    TOKEN_PRIVILEGES tp{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return;
    luid_ = tp.Privileges[0].Luid;
    on_ = AdjustTokenPrivileges(token_.get(), FALSE, &tp, 0, nullptr, nullptr) &&
          GetLastError() == ERROR_SUCCESS;
  }
  ~EnabledPrivilege() {
    if (!on_) return;
    TOKEN_PRIVILEGES tp{1, {{luid_, 0}}};
    AdjustTokenPrivileges(token_.get(), FALSE, &tp, 0, nullptr, nullptr);
  }
  EnabledPrivilege(const EnabledPrivilege&) = delete;
  EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;
  bool on() const { return on_; }

 private:
  win::Handle token_;
  LUID luid_{};
  bool on_ = false;
};

// Gives the folder to `sddl`'s owner with its protected access list (needs SeRestorePrivilege).
bool setSecurity(const std::wstring& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
    return false;
  }
  win::LocalMem hold(sd);
  return SetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd) != 0;
}

std::string ownerOf(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &sd) != ERROR_SUCCESS) {
    return {};
  }
  win::LocalMem hold(sd);
  return win::sidText(owner);
}

std::vector<std::wstring> entriesStartingWith(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  win::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &found) != 0) {
    if (std::wstring(found.cFileName).rfind(prefix, 0) == 0) names.emplace_back(found.cFileName);
  }
  return names;
}

struct NotesKept {
  NotesKept() {
    setFolderNoteSink(this, [this](const std::string& note) { lines.push_back(note); });
  }
  ~NotesKept() { clearFolderNoteSink(this); }
  std::vector<std::string> lines;
};

TEST(AdminFolderOnWindows, AnotherAccountsFolderThatShutsOutAdministratorsIsMovedAside) {
  DARVIA_WINDOWS_ONLY("Wine keeps no owners and enforces no access lists");
  const std::wstring base = win::wide(
      joinPath({testing::systemTempDir(), "darvia-acl-folder-" + std::to_string(GetCurrentProcessId())}));
  const std::wstring darvia = base + L"\\Darvia";
  ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(darvia.c_str(), nullptr));
  {
    EnabledPrivilege restore(SE_RESTORE_NAME);  // to name another account as the owner
    ASSERT_TRUE(restore.on());
    ASSERT_TRUE(
        setSecurity(darvia, std::wstring(L"O:") + kOtherUser + L"D:P(A;OICI;FA;;;" + kOtherUser + L")"));
  }
  win::FileHandle look(CreateFileW(darvia.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_FALSE(look) << "the folder does not shut Administrators out";
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  NotesKept notes;
  const Error made = win::ensureAdminFolder(darvia, {.usersRead = true, .modifiers = {}});
  EXPECT_FALSE(made) << made.message();
  EXPECT_TRUE(GetFileAttributesW(darvia.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(ownerOf(darvia), "S-1-5-32-544") << "the folder in its place is not the administrators'";
  const auto aside = entriesStartingWith(base, L"Darvia.spostata-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ownerOf(base + L"\\" + aside[0]), win::narrow(kOtherUser))
      << "what was moved aside is not that folder";
  ASSERT_EQ(notes.lines.size(), 1u);
  EXPECT_NE(notes.lines[0].find(win::narrow(aside[0])), std::string::npos) << notes.lines[0];

  // Taken back to be removed.
  EnabledPrivilege restore(SE_RESTORE_NAME);
  for (const std::wstring& name : aside) {
    EXPECT_TRUE(setSecurity(base + L"\\" + name, L"O:BAD:P(A;OICI;FA;;;BA)"));
    EXPECT_TRUE(RemoveDirectoryW((base + L"\\" + name).c_str()));
  }
  EXPECT_FALSE(win::removeTreeNoFollow(base));
}

}  // namespace
}  // namespace darvia::admin_folder_acl
