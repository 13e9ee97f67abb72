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
TEST(BrowserDataFolderSddl, TheSessionUserWritesElseTheProgramsOwnUser) {
  const std::string self = "S-1-5-21-1-2-3-500";
  const struct {
    const char* sessionUser;
    const char* sddl;
  } cases[] = {
      {"S-1-5-21-1-2-3-1001",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-1001)"},
      {"S-1-5-21-1-2-3-500", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-500)"},
      {"", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;S-1-5-21-1-2-3-500)"},  // no shell
      {"S-1-5-18", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
      {"S-1-5-32-544", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(protectedFolderSddl(browserDataAccess(c.sessionUser, self)), c.sddl) << c.sessionUser;
  EXPECT_EQ(protectedFolderSddl(browserDataAccess("", "")), "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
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

}  // namespace
}  // namespace darvia
