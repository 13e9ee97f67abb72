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

// Who may use the browser's data folder besides SYSTEM and Administrators: the user at the screen
// (`desktopUser`), as whom the engine runs its browser, also when this program was elevated with
// another account's credentials. SYSTEM and Administrators get no second entry; nobody is added
// in an unknown user's stead.
FolderAccess browserDataAccess(std::string_view desktopUser);

// Whether a folder owned by `owner` (a SID in string form) may be written by the elevated program:
// only SYSTEM, Administrators and TrustedInstaller qualify on Windows, where the program's own
// user is also the user of every unelevated program of the same account. `ownersKept` is false
// under Wine, which keeps no owners and shows every file as the process's own user (`self`).
bool trustedOwner(std::string_view owner, std::string_view self, bool ownersKept);

// What stands where one of the program's folders should be, as the system shows it.
struct ExistingEntry {
  bool linkByName = false;    // its name shows a reparse point
  bool linkByHandle = false;  // the entry opened without following one is one
  bool folder = false;
  std::string owner;          // SID in string form
  std::string accessEntries;  // its access list's entries in SDDL, "(A;…)(A;…)"
};

enum class EntryVerdict {
  ours,       // taken as it is
  moveAside,  // renamed out of the way, and the folder made afresh
  refuse,     // left alone, and nothing is written there
};

struct EntryJudgement {
  EntryVerdict verdict = EntryVerdict::ours;
  std::string why;  // for the log: "è un collegamento", "appartiene a S-1-…", …
};

// Whether an existing entry can be the program's folder with the access entries `wanted`: a real
// folder of a trusted owner (trustedOwner) whose access list is exactly the protected one (judged
// only where owners and access lists are kept, not under Wine). A link is moved aside only when
// the entry opened is the link itself: a link that only its name shows (the open followed it, as
// Wine does) is refused, since renaming what was opened would move the link's target.
EntryJudgement judgeExistingFolder(const ExistingEntry& entry, std::string_view wanted, std::string_view self,
                                   bool ownersKept);

}  // namespace darvia
