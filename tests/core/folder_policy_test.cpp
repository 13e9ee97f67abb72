#include "core/folder_policy.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

TEST(ProtectedFolderSddl, OnlySystemAndAdministratorsWriteAndNothingIsInherited) {
  const struct {
    FolderAccess access;
    std::string sddl;
  } cases[] = {
      {{}, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
      {{.usersRead = true, .modifiers = {}}, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"},
      {{.usersRead = false, .modifiers = {"S-1-5-21-1-2-3-1001", "S-1-5-21-1-2-3-1002"}},
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-1001)"
       "(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-1002)"},
  };
  for (const auto& c : cases) EXPECT_EQ(protectedFolderSddl(c.access), c.sddl);
}

// The browser's data folder: also written by the user at the screen, who may not be the program's
// own user (elevated with another account's credentials, or Administrator Protection); that
// user's entry allows reading, writing and deleting, never changing the access list or the owner.
TEST(BrowserDataFolderSddl, TheDesktopUserWritesAndNobodyInAnUnknownUsersStead) {
  const struct {
    const char* sessionUser;
    const char* sddl;
  } cases[] = {
      {"S-1-5-21-1-2-3-1001",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-1001)"},
      {"S-1-5-21-1-2-3-500", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-500)"},
      {"", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},  // not the program's own user instead
      {"S-1-5-18", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
      {"S-1-5-32-544", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(protectedFolderSddl(browserDataAccess(c.sessionUser)), c.sddl) << c.sessionUser;
}

// A folder made first by an unelevated program of the same account belongs to that account's user,
// which is also the elevated program's own user: on Windows only the administrators' accounts
// count. Under Wine every file shows as the process's own user.
TEST(TrustedOwner, OnlyTheAdministratorsAccountsOnWindows) {
  const std::string self = "S-1-5-21-1-2-3-1001";
  const struct {
    const char* owner;
    bool windows, wine;
  } cases[] = {
      {"S-1-5-18", true, true},
      {"S-1-5-32-544", true, true},
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true, true},
      {"S-1-5-21-1-2-3-1001", false, true},  // the program's own user
      {"S-1-5-21-1-2-3-1002", false, false},
      {"S-1-5-32-545", false, false},  // Users
      {"S-1-1-0", false, false},       // Everyone
      {"S-1-3-0", false, false},       // Creator Owner
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trustedOwner(c.owner, self, true), c.windows) << c.owner;
    EXPECT_EQ(trustedOwner(c.owner, self, false), c.wine) << c.owner;
  }
  EXPECT_FALSE(trustedOwner("", "", false));
}

// Whatever stands where one of the program's folders belongs: taken only when nobody but the
// administrators can have made or changed it; otherwise moved aside, except a link that the open
// followed (moving what was opened would move the link's target).
TEST(JudgeExistingFolder, OnlyAnAdministratorsFolderWithTheProtectedListIsTaken) {
  const std::string self = "S-1-5-21-1-2-3-1001";
  const std::string wanted = "(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  const ExistingEntry ours{.linkByName = false,
                           .linkByHandle = false,
                           .folder = true,
                           .owner = "S-1-5-32-544",
                           .accessEntries = wanted};
  const auto with = [&](auto change) {
    ExistingEntry e = ours;
    change(e);
    return e;
  };
  const struct {
    const char* name;
    ExistingEntry entry;
    bool ownersKept;
    EntryVerdict verdict;
    const char* why;
  } cases[] = {
      {"ours", ours, true, EntryVerdict::ours, ""},
      {"owned by SYSTEM", with([](ExistingEntry& e) { e.owner = "S-1-5-18"; }), true, EntryVerdict::ours, ""},
      {"a link", with([](ExistingEntry& e) { e.linkByName = e.linkByHandle = true; }), true,
       EntryVerdict::moveAside, "è un collegamento"},
      {"a link seen only by handle", with([](ExistingEntry& e) { e.linkByHandle = true; }), true,
       EntryVerdict::moveAside, "è un collegamento"},
      {"a link the open followed", with([](ExistingEntry& e) { e.linkByName = true; }), false,
       EntryVerdict::refuse, "collegamento"},
      {"a file", with([](ExistingEntry& e) { e.folder = false; }), true, EntryVerdict::moveAside,
       "non è una cartella"},
      {"made by a standard user", with([&](ExistingEntry& e) { e.owner = self; }), true,
       EntryVerdict::moveAside, "appartiene a S-1-5-21-1-2-3-1001"},
      {"made by another user", with([](ExistingEntry& e) { e.owner = "S-1-5-21-1-2-3-1002"; }), false,
       EntryVerdict::moveAside, "appartiene a S-1-5-21-1-2-3-1002"},
      {"users may write", with([](ExistingEntry& e) { e.accessEntries += "(A;OICI;FA;;;BU)"; }), true,
       EntryVerdict::moveAside, "ha un elenco di accesso diverso: "},
      {"an entry missing", with([](ExistingEntry& e) { e.accessEntries = "(A;OICI;FA;;;BA)"; }), true,
       EntryVerdict::moveAside, "ha un elenco di accesso diverso: (A;OICI;FA;;;BA)"},
      {"Wine: own user, list not kept", with([&](ExistingEntry& e) {
         e.owner = self;
         e.accessEntries = "(A;OICI;FA;;;WD)";
       }),
       false, EntryVerdict::ours, ""},
  };
  for (const auto& c : cases) {
    const EntryJudgement judged = judgeExistingFolder(c.entry, wanted, self, c.ownersKept);
    EXPECT_EQ(judged.verdict, c.verdict) << c.name;
    EXPECT_NE(judged.why.find(c.why), std::string::npos) << c.name << ": " << judged.why;
    EXPECT_EQ(judged.why.empty(), c.verdict == EntryVerdict::ours) << c.name;
  }
}

}  // namespace
}  // namespace darvia
