#pragma once
// The user at the screen: the owner of the desktop session's shell (Explorer). When the program
// was elevated with another account's credentials, or runs under Windows' Administrator
// Protection, that user differs from the program's own, and WebView2 runs its browser as that user.
#include <windows.h>

#include <string>

#include "platform/desktop_user.h"

namespace darvia::win {

// The SID in string form ("S-1-5-21-…") of the user who owns the shell's process; empty when the
// session has no shell window or its owner cannot be read.
std::string shellUserSid();

// The SID of the user logged on to this process's session, as the terminal services record it
// (the same user as the shell's on a desktop; also there before the shell runs or without one);
// empty when the session has no user or the name does not resolve.
std::string sessionLogonUserSid();

// The user at the screen (chooseDesktopUser of the shell's owner and the session's user).
using darvia::DesktopUser;
DesktopUser desktopUser();

// The registry of the user at the screen (HKEY_USERS\<SID>), whose settings count (the text size, a
// runtime installed for that user alone) also when the program was elevated with another account;
// the program's own user's (HKEY_CURRENT_USER) when that user is the program's own, unknown, or
// their hive cannot be opened (hiveToRead).
class DesktopUserHive {
 public:
  DesktopUserHive() : DesktopUserHive(desktopUser().sid) {}
  explicit DesktopUserHive(const std::string& desktopSid);
  ~DesktopUserHive();
  DesktopUserHive(const DesktopUserHive&) = delete;
  DesktopUserHive& operator=(const DesktopUserHive&) = delete;
  HKEY key() const { return key_; }

 private:
  HKEY key_ = HKEY_CURRENT_USER;
};

// "DOMAIN\name" of a SID in string form, or empty when the system cannot name it.
std::string accountName(const std::string& sid);

}  // namespace darvia::win
