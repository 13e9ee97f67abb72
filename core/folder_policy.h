#pragma once
// Who may use the folders that the elevated program writes, deletes or runs from, and whose
// folders it accepts: the decisions, apart from the Windows calls that apply them
// (core/secure_folder_win.h).
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

// Who may use a protected folder besides SYSTEM and Administrators (who always have full control).
struct FolderAccess {
  bool usersRead = false;              // Users: read and list
  std::vector<std::string> modifiers;  // SIDs in string form ("S-1-5-21-…"): read, write, delete
};

// The security descriptor, in the system's descriptor language (SDDL), of a protected folder:
// owned by Administrators, its access list protected (nothing inherited from the parent) and
// inherited by everything made inside it.
std::string protectedFolderSddl(const FolderAccess& access);

// Who may use the browser's data folder besides SYSTEM and Administrators: the user of the desktop
// session (`sessionUser`, the owner of the shell's process), as whom the engine runs its browser
// when this program was elevated with another account's credentials; when that user is not known
// (empty), the program's own user (`self`). SYSTEM and Administrators get no second entry.
FolderAccess browserDataAccess(std::string_view sessionUser, std::string_view self);

// Whether a folder owned by `owner` (a SID in string form) may be written by the elevated program:
// only SYSTEM, Administrators and TrustedInstaller qualify on Windows, where the program's own
// user is also the user of every unelevated program of the same account. `ownersKept` is false
// under Wine, which keeps no owners and shows every file as the process's own user (`self`).
bool trustedOwner(std::string_view owner, std::string_view self, bool ownersKept);

}  // namespace darvia
