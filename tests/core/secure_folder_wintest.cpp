#include "core/secure_folder_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/folder_notes.h"
#include "core/folder_policy.h"

#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "tests/support/temp_dir_win.h"
#include "tests/support/unix_link_win.h"

namespace darvia {
namespace {

using testing::makeUnixLink;
using testing::removeUnixTree;

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool writeFile(const std::wstring& path, const char* text) {
  win::FileHandle h(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return h && WriteFile(h.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

// A place of the test's own with a "victim" folder holding a file that must survive, and links
// to it made as Unix symbolic links, which Wine shows as reparse points. Wine cannot remove a
// link (RemoveDirectoryW and DeleteFileW fail on one), so removals that meet a link end with an
// error there, links left in place; what counts is that the target stays whole.
class SecureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(removeUnixTree(base));
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(victim.c_str(), nullptr));
    ASSERT_TRUE(writeFile(keep, "keep"));
  }
  void TearDown() override { EXPECT_TRUE(removeUnixTree(base)); }

  std::wstring link(const std::wstring& name, const std::wstring& target) {
    const std::wstring path = base + L"\\" + name;
    EXPECT_TRUE(makeUnixLink(target, path)) << "no symbolic link at " << win::narrow(path);
    return path;
  }

  std::wstring base = win::wide(joinPath({testing::systemTempDir(), "darvia-secure-folder"}));
  std::wstring victim = base + L"\\victim";
  std::wstring keep = victim + L"\\keep.txt";
};

TEST_F(SecureFolder, RemovingALinkAtTheTopLeavesItsTargetAlone) {
  const std::wstring top = link(L"DarviaAssistenza-WebView", victim);
  (void)realSystem().removeTree(win::narrow(top));
  EXPECT_TRUE(exists(keep)) << "the link's target was emptied";
}

TEST_F(SecureFolder, RemovingATreeRemovesLinksInsideItAsLinks) {
  const std::wstring tree = base + L"\\tree";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(writeFile(tree + L"\\sub\\data.bin", "x"));
  ASSERT_TRUE(writeFile(tree + L"\\readonly.txt", "r"));
  ASSERT_TRUE(SetFileAttributesW((tree + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(makeUnixLink(victim, tree + L"\\sub\\junction"));

  (void)realSystem().removeTree(win::narrow(tree));
  EXPECT_TRUE(exists(keep)) << "a link inside the tree was followed";
  EXPECT_FALSE(exists(tree + L"\\sub\\data.bin"));
  EXPECT_FALSE(exists(tree + L"\\readonly.txt"));
}

TEST_F(SecureFolder, RemovingAnOrdinaryTreeRemovesAll) {
  const std::wstring tree = base + L"\\tree";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(writeFile(tree + L"\\sub\\data.bin", "x"));
  ASSERT_TRUE(writeFile(tree + L"\\readonly.txt", "r"));
  ASSERT_TRUE(SetFileAttributesW((tree + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(realSystem().removeTree(win::narrow(tree)));
  EXPECT_FALSE(exists(tree));
}

TEST_F(SecureFolder, ProtectedFolderIsNewAndNeverMadeThroughALink) {
  const std::wstring fresh = base + L"\\fresh";
  EXPECT_FALSE(win::createProtectedFolder(fresh, {}));
  EXPECT_EQ(windowsCodeOf(win::createProtectedFolder(fresh, {})),
            static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));

  const std::wstring through = link(L"through", victim);
  const Error refused = win::createProtectedFolder(through + L"\\darvia-rustdesk-0011", {});
  EXPECT_TRUE(refused);
  EXPECT_NE(refused.message().find("reparse point"), std::string::npos) << refused.message();
  EXPECT_FALSE(exists(victim + L"\\darvia-rustdesk-0011"));
  EXPECT_TRUE(win::createProtectedFolder(through, {}));  // the link itself is there: not new
}

// The names in a folder that begin with `prefix`.
std::vector<std::wstring> namesStartingWith(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring(found.cFileName).rfind(prefix, 0) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

// Collects the notes about moved folders while it lives.
struct FolderNotes {
  FolderNotes() {
    setFolderNoteSink(this, [this](const std::string& note) { lines.push_back(note); });
  }
  ~FolderNotes() { clearFolderNoteSink(this); }
  std::vector<std::string> lines;
};

// On Windows the link itself is renamed out of the way. Wine opens a link's target even when asked
// for the link, so renaming what was opened would move the target: there the link is refused.
TEST_F(SecureFolder, AdminFolderThatIsALinkIsMovedAsideOrRefusedNeverFollowed) {
  FolderNotes notes;
  const std::wstring darvia = link(L"Darvia", victim);
  const Error made = win::ensureAdminFolder(darvia, {.usersRead = true, .modifiers = {}});
  EXPECT_TRUE(exists(keep));
  EXPECT_TRUE(exists(victim)) << "the link's target was moved";
  (void)win::ensureAdminFolder(darvia + L"\\inner", {});
  EXPECT_FALSE(exists(victim + L"\\inner")) << "made through the link";
  if (!win::ownersKept()) {
    ASSERT_TRUE(made);
    EXPECT_NE(made.message().find("collegamento"), std::string::npos) << made.message();
    EXPECT_TRUE(namesStartingWith(base, L"Darvia.spostata-").empty());
    return;
  }
  ASSERT_FALSE(made) << made.message();
  const DWORD attributes = GetFileAttributesW(darvia.c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY), FILE_ATTRIBUTE_DIRECTORY);
  const auto aside = namesStartingWith(base, L"Darvia.spostata-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(exists(base + L"\\" + aside[0] + L"\\keep.txt"));
  ASSERT_EQ(notes.lines.size(), 1u);
  EXPECT_NE(notes.lines[0].find(win::narrow(aside[0])), std::string::npos) << notes.lines[0];
}

// Renamed through the parent's handle, what was there keeps its content under the new name; the
// folder made afresh is taken as it is the next time.
TEST_F(SecureFolder, AdminFolderThatIsAFileIsMovedAsideAndTheNewOneKept) {
  FolderNotes notes;
  const std::wstring darvia = base + L"\\Darvia";
  ASSERT_TRUE(writeFile(darvia, "planted"));
  const Error made = win::ensureAdminFolder(darvia, {.usersRead = true, .modifiers = {}});
  ASSERT_FALSE(made) << made.message();
  EXPECT_TRUE(GetFileAttributesW(darvia.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  const auto aside = namesStartingWith(base, L"Darvia.spostata-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(GetFileAttributesW((base + L"\\" + aside[0]).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  ASSERT_EQ(notes.lines.size(), 1u);
  EXPECT_NE(notes.lines[0].find("non è una cartella: spostata in " + win::narrow(aside[0])),
            std::string::npos)
      << notes.lines[0];

  ASSERT_TRUE(writeFile(darvia + L"\\installazione-assistenza.log", "ours"));
  EXPECT_FALSE(win::ensureAdminFolder(darvia, {.usersRead = true, .modifiers = {}}));
  EXPECT_TRUE(exists(darvia + L"\\installazione-assistenza.log"));
  EXPECT_EQ(namesStartingWith(base, L"Darvia.spostata-").size(), 1u);
  EXPECT_EQ(notes.lines.size(), 1u);
}

TEST_F(SecureFolder, AdminFolderUnderALinkIsRefused) {
  const std::wstring through = link(L"through", victim);
  EXPECT_TRUE(win::ensureAdminFolder(through + L"\\inner", {}));
  EXPECT_FALSE(exists(victim + L"\\inner"));
}

// Wine shows only links to folders as reparse points, so a file's link is tested through a file
// name inside a linked folder and through a second hard link.
TEST_F(SecureFolder, FilesAreOpenedOnlyWhenTheyAreNoLink) {
  const std::wstring folderLink = link(L"Darvia", victim);
  EXPECT_FALSE(win::openFileNoLink(folderLink, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS).ok());

  const std::wstring second = base + L"\\second-name.txt";
  ASSERT_TRUE(CreateHardLinkW(second.c_str(), keep.c_str(), nullptr));
  EXPECT_FALSE(win::openFileNoLink(second, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS).ok());

  auto fresh = win::openFileNoLink(base + L"\\new.log", FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
  EXPECT_TRUE(fresh.ok()) << fresh.err.message();
}

TEST(FinalPath, IsTheDrivePathWithoutPrefix) {
  const std::wstring path = win::wide(joinPath({testing::systemTempDir(), "darvia-final-path.txt"}));
  ASSERT_TRUE(writeFile(path, "x"));
  {
    win::FileHandle h(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h);
    auto final = win::finalPathOf(h.get());
    ASSERT_TRUE(final.ok()) << final.err.message();
    EXPECT_EQ(CompareStringOrdinal(final.value.c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL)
        << win::narrow(final.value);
  }
  DeleteFileW(path.c_str());
}

TEST(Owners, WellKnownAdministratorsAccountsAndTheProcessUser) {
  EXPECT_EQ(win::processUserSid().rfind("S-1-5-", 0), 0u);
  EXPECT_FALSE(win::ownersKept()) << "these tests run under Wine";
}

std::vector<std::wstring> namesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Makes `name` fresh inside `parent`, the parent held open as the program holds it.
Result<std::wstring> freshIn(const std::wstring& parent, const std::wstring& name,
                             const FolderAccess& access) {
  auto held = win::openFolderNoLink(parent);
  if (!held.ok()) return held.err;
  return win::createFreshFolderIn(held.value.get(), name, access);
}

// The browser's data folder at start-up: never reused with what an earlier run, or a program of the
// user, left in it; made new when missing; its checked final path is the one handed on.
TEST_F(SecureFolder, FreshFolderReplacesWhateverWasThere) {
  const std::wstring folder = base + L"\\DarviaAssistenza-WebView";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\EBWebView").c_str(), nullptr));
  ASSERT_TRUE(writeFile(folder + L"\\EBWebView\\Local State", "{\"prepared\":true}"));
  ASSERT_TRUE(writeFile(folder + L"\\readonly.txt", "r"));
  ASSERT_TRUE(SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  auto made = freshIn(base, L"DarviaAssistenza-WebView", browserDataAccess(win::processUserSid()));
  ASSERT_TRUE(made.ok()) << made.err.message();
  EXPECT_EQ(CompareStringOrdinal(made.value.c_str(), -1, folder.c_str(), -1, TRUE), CSTR_EQUAL)
      << win::narrow(made.value);
  const DWORD attrs = GetFileAttributesW(folder.c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attrs & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_TRUE(namesIn(folder).empty()) << "content left from before";

  auto made2 = freshIn(base, L"new", {});
  EXPECT_TRUE(made2.ok()) << made2.err.message();
  EXPECT_TRUE(exists(base + L"\\new"));

  // Removed again through the held parent, content and all; a second removal finds nothing.
  ASSERT_TRUE(writeFile(folder + L"\\Local State", "{}"));
  auto held = win::openFolderNoLink(base);
  ASSERT_TRUE(held.ok());
  EXPECT_FALSE(win::removeTreeIn(held.value.get(), L"DarviaAssistenza-WebView"));
  EXPECT_FALSE(exists(folder));
  EXPECT_FALSE(win::removeTreeIn(held.value.get(), L"DarviaAssistenza-WebView"));
  // Names that would leave the held folder are refused.
  for (const wchar_t* name : {L"..", L"a\\..\\..\\victim", L"C:\\victim", L""}) {
    EXPECT_TRUE(win::removeTreeIn(held.value.get(), name)) << win::narrow(name);
  }
  EXPECT_TRUE(exists(keep));
}

// A data folder that is a link is never followed: its target keeps its content and gets nothing
// new. (Windows removes the link itself and makes the folder; Wine cannot remove a link, so there
// the call fails and the link stays.) A temporary folder that is a link, or has one on the way, is
// refused before anything is touched.
TEST_F(SecureFolder, FreshFolderNeverGoesThroughALink) {
  const std::wstring top = link(L"DarviaAssistenza-WebView", victim);
  auto made = freshIn(base, L"DarviaAssistenza-WebView", {});
  EXPECT_TRUE(exists(keep)) << "the link's target was emptied";
  EXPECT_EQ(namesIn(victim), std::vector<std::wstring>{L"keep.txt"});
  if (made.ok()) {
    EXPECT_FALSE(GetFileAttributesW(top.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  }

  const std::wstring through = link(L"Temp", victim);
  for (const std::wstring& parent : {through, through + L"\\sub"}) {
    auto refused = freshIn(parent, L"DarviaAssistenza-WebView", {});
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.err.message().find("reparse point"), std::string::npos) << refused.err.message();
  }
  EXPECT_EQ(namesIn(victim), std::vector<std::wstring>{L"keep.txt"});
}

}  // namespace
}  // namespace darvia
