#pragma once
// Folders and files that the elevated program writes, deletes or runs from, made so that a program
// of a standard user can neither prepare them beforehand nor change them afterwards: access lists
// that only SYSTEM and Administrators can write, no reparse point (junction, mount point, symbolic
// link) followed anywhere on the way.
#include <windows.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/folder_policy.h"
#include "core/win_handle.h"

namespace darvia::win {

// An error when the path itself, or any folder on the way to it, is a reparse point. Parts that do
// not exist yet are fine.
Error refuseReparsePoints(const std::wstring& path);

// Creates the folder new (failing when anything of that name exists) with a protected access list
// (nothing inherited from the parent), owned by Administrators. Refuses a reparse point on the way.
Error createProtectedFolder(const std::wstring& path, const FolderAccess& access);

// Makes the folder fresh: whatever is at the path (an earlier run's folder with its content, one a
// program of the user prepared, a link) is removed as removeTreeNoFollow does, never followed; then
// the folder is created new as createProtectedFolder does. An error when anything is left.
Error createFreshProtectedFolder(const std::wstring& path, const FolderAccess& access);

// A folder that only administrators own: created as createProtectedFolder when missing. An existing
// one is taken only when it is a real folder (not a reparse point) owned by SYSTEM, Administrators
// or TrustedInstaller (trustedOwner); its access list is then set again to the protected one.
// Otherwise an error, and nothing is written there.
Error ensureAdminFolder(const std::wstring& path, const FolderAccess& access);

// The SID in string form ("S-1-5-18"); empty when it can't be converted.
std::string sidText(PSID sid);
// The string SID of a token's user (the token open with TOKEN_QUERY); empty when it can't be read.
std::string tokenUserSid(HANDLE token);
// The string SID of the process's user.
std::string processUserSid();
// False under Wine, which keeps no owners.
bool ownersKept();

// Opens a file without following a reparse point at its end; refuses a handle that turns out to be
// a reparse point, a folder or a file with more than one hard link (which could be another file's
// name). `creation` as CreateFileW takes it.
Result<FileHandle> openFileNoLink(const std::wstring& path, DWORD access, DWORD share, DWORD creation);

// Removes a folder and everything in it without ever following a reparse point: a link, at the top
// or below, is removed as a link and its target is left alone. Folders are held open while their
// entries go, so that none of them can be swapped for a link meanwhile.
Error removeTreeNoFollow(const std::wstring& path);

// The final path of an open file ("C:\…", or "\\server\share\…"), without the "\\?\" prefix.
Result<std::wstring> finalPathOf(HANDLE file);

}  // namespace darvia::win
