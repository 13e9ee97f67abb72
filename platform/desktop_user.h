#pragma once
// Which user's registry holds the settings of the user at the screen (the text size, a runtime
// installed for that user alone). When the program was elevated with another account's
// credentials, its own HKEY_CURRENT_USER is that account's, not the screen's.
#include <string>

namespace darvia {

struct DesktopUser {
  std::string sid;
  std::string found;  // how: "proprietario della shell" or "utente della sessione"
};

// The user at the screen: the shell's owner, else the session's logged-on user (either empty when
// unknown); never the program's own user in their stead. Empty when neither is known.
DesktopUser chooseDesktopUser(const std::string& shellOwner, const std::string& sessionUser);

// The SID whose hive (HKEY_USERS\<SID>) to read for the user at the screen, or empty to read the
// program's own (HKEY_CURRENT_USER): when that user is unknown, is the program's own user, or their
// hive is not loaded.
std::string hiveToRead(const std::string& desktopSid, const std::string& ownSid, bool desktopHiveLoaded);

}  // namespace darvia
