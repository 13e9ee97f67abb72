/*
 * Settles by order of preference whose settings count, and turns that choice into a hive name only
 * when another user's loaded hive is to be read.
 */
#include "platform/desktop_user.h"

namespace darvia {

DesktopUser chooseDesktopUser(const std::string& shellOwner, const std::string& sessionUser) {
  if (!shellOwner.empty()) return {shellOwner, "proprietario della shell"};
  if (!sessionUser.empty()) return {sessionUser, "utente della sessione"};
  return {};
}

std::string hiveToRead(const std::string& desktopSid, const std::string& ownSid, bool desktopHiveLoaded) {
  if (desktopSid.empty() || desktopSid == ownSid || !desktopHiveLoaded) return {};
  return desktopSid;
}

}  // namespace darvia
