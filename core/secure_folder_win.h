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

// A folder that only administrators own: created as createProtectedFolder when missing. An existing
// one is taken only when it is a real folder (not a reparse point) owned by SYSTEM, Administrators
// or TrustedInstaller (trustedOwner) with exactly the protected access list. Anything else there
// (a link, a file, a folder a standard user made or may write) is moved aside: renamed, through
// its parent's handle and never following a link, to "<name>.spostata-<time>-<random>", which
// is noted for the log (core/folder_notes.h); the folder is then made afresh. The folders on the
// way must be links to nowhere else (an error otherwise, and nothing is written there).
Error ensureAdminFolder(const std::wstring& path, const FolderAccess& access);

// The protected security descriptor for `access` (protectedFolderSddl), for LocalFree.
Result<LocalMem> protectedDescriptor(const FolderAccess& access);

// Opens `name` (one component) relative to the open folder `parent` with NtCreateFile, never
// following a reparse point at the end. An NTSTATUS failure comes back as its Windows code. Not
// `waitable`: opened without SYNCHRONIZE (for synchronous I/O), which an entry's own access list
// may refuse even where the parent lets it be deleted.
Result<FileHandle> openIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share,
                          ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR sd = nullptr,
                          bool waitable = true);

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

// A folder held open to make and remove a folder inside it: opened without following a reparse
// point at its end and refused when any folder on the way is one, shared for reading and writing
// but not for deleting, so that it can be neither renamed nor replaced while it is held.
Result<FileHandle> openFolderNoLink(const std::wstring& path);

// Makes the folder `name` inside the held `parent` fresh: whatever is there is removed as
// removeTreeNoFollow does (what cannot be removed, such as an entry whose access list shuts the
// administrators out, is moved aside with moveAsideIn and noted for the log), then the folder is created new
// with the protected access list, each step opened relative to the parent's handle (never by path). Its final
// path is checked to be the parent's final path and the name; that path is returned.
Result<std::wstring> createFreshFolderIn(HANDLE parent, const std::wstring& name, const FolderAccess& access);

// Renames `name` inside the held `parent` to "<name>.spostata-<time>-<random>" in the same folder:
// the entry itself is opened (a link as the link), with only the right to delete it, which the
// parent's access list gives the administrators whatever the entry's own says, and renamed by
// handle, relative to the parent's handle. Returns the new name.
Result<std::wstring> moveAsideIn(HANDLE parent, const std::wstring& name);

// Removes `name` inside the held `parent` with everything in it, each entry opened relative to its
// folder's handle and no reparse point followed. Nothing there is fine.
Error removeTreeIn(HANDLE parent, const std::wstring& name);

// The final path of an open file ("C:\…", or "\\server\share\…"), without the "\\?\" prefix.
Result<std::wstring> finalPathOf(HANDLE file);

}  // namespace darvia::win
