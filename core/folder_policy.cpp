#include "core/folder_policy.h"

#include "core/format.h"

namespace darvia {

namespace {

constexpr std::string_view kSystem = "S-1-5-18";
constexpr std::string_view kAdministrators = "S-1-5-32-544";
constexpr std::string_view kTrustedInstaller =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// FILE_GENERIC_READ | FILE_GENERIC_EXECUTE: read, list, traverse.
constexpr std::string_view kReadRights = "0x1200a9";
// Read, write, delete; no change of the access list or the owner.
constexpr std::string_view kModifyRights = "0x1301bf";

}  // namespace

std::string protectedFolderSddl(const FolderAccess& access) {
  std::string sddl = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (access.usersRead) sddl += "(A;OICI;" + std::string(kReadRights) + ";;;BU)";
  // Each SID is inserted as it stands, so it must already be in valid string form.
  for (const std::string& sid : access.modifiers)
    sddl += "(A;OICI;" + std::string(kModifyRights) + ";;;" + sid + ")";
  return sddl;
}

FolderAccess browserDataAccess(std::string_view user) {
  FolderAccess access;
  if (!user.empty() && user != kSystem && user != kAdministrators) access.modifiers.emplace_back(user);
  return access;
}

bool trustedOwner(std::string_view owner, std::string_view self, bool ownersKept) {
  if (owner == kSystem || owner == kAdministrators || owner == kTrustedInstaller) return true;
  // Without the empty check, an unknown owner would equal an unknown self and be accepted.
  return !ownersKept && !owner.empty() && owner == self;
}

EntryJudgement judgeExistingFolder(const ExistingEntry& entry, std::string_view wanted, std::string_view self,
                                   bool ownersKept) {
  if (entry.linkByName && !entry.linkByHandle) {
    return {EntryVerdict::refuse, "è un collegamento che non si lascia aprire come tale"};
  }
  if (entry.linkByName || entry.linkByHandle) return {EntryVerdict::moveAside, "è un collegamento"};
  if (!entry.folder) return {EntryVerdict::moveAside, "non è una cartella"};
  if (!trustedOwner(entry.owner, self, ownersKept)) {
    return {EntryVerdict::moveAside, format("appartiene a %s", entry.owner)};
  }
  if (ownersKept && entry.accessEntries != wanted) {
    return {EntryVerdict::moveAside, format("ha un elenco di accesso diverso: %s", entry.accessEntries)};
  }
  return {};
}

}  // namespace darvia
