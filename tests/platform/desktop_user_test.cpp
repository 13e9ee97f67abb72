// Whose registry holds the settings of the user at the screen (text size, a runtime installed for
// that user alone): an administrator elevating over the shoulder has a HKEY_CURRENT_USER of their
// own, which is not the screen's.
#include "platform/desktop_user.h"

#include <gtest/gtest.h>

#include <string>

namespace darvia {
namespace {

constexpr const char* kShellOwner = "S-1-5-21-1-2-3-1001";  // the customer at the screen
constexpr const char* kAdmin = "S-1-5-21-1-2-3-500";        // the account the program was elevated with
constexpr const char* kOther = "S-1-5-21-1-2-3-1002";       // another user on the session's record

TEST(DesktopUserHive, TheScreensUsersHiveOrTheProgramsOwnOnlyWhenThereIsNoOther) {
  const struct {
    const char* name;
    std::string shellOwner, sessionUser, own;
    bool desktopHiveLoaded;
    std::string hive;   // HKEY_USERS\<this>; empty: HKEY_CURRENT_USER
    std::string found;  // how the user at the screen was known
  } cases[] = {
      {"over the shoulder: the shell's owner", kShellOwner, kShellOwner, kAdmin, true, kShellOwner,
       "proprietario della shell"},
      {"the shell's owner over the session's record", kShellOwner, kOther, kAdmin, true, kShellOwner,
       "proprietario della shell"},
      {"no shell yet: the session's user", "", kShellOwner, kAdmin, true, kShellOwner,
       "utente della sessione"},
      {"one user: the program's own hive", kAdmin, kAdmin, kAdmin, true, "", "proprietario della shell"},
      {"one user, no shell", "", kAdmin, kAdmin, true, "", "utente della sessione"},
      {"the screen's user's hive not loaded", kShellOwner, kShellOwner, kAdmin, false, "",
       "proprietario della shell"},
      {"nobody known at the screen", "", "", kAdmin, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DesktopUser user = chooseDesktopUser(c.shellOwner, c.sessionUser);
    EXPECT_EQ(user.found, c.found);
    EXPECT_EQ(hiveToRead(user.sid, c.own, c.desktopHiveLoaded), c.hive);
  }
}

}  // namespace
}  // namespace darvia
