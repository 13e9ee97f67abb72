#include "core/secure_folder_win.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <vector>

#include "core/folder_notes.h"
#include "core/format.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia::win {

namespace {

Error linkRefused(const std::wstring& path) {
  return errorf("%s è un collegamento (reparse point): non lo seguo", narrow(path));
}

// Where the components of a path begin: after "C:\", "\\server\share\" or "\\?\C:\".
std::size_t firstComponent(const std::wstring& path) {
  std::size_t start = 0;
  // Skips the four characters of the prefix: "\\?\C:\a" gives 4 + 3 = 7, the index of "a", just as
  // "C:\a" gives 3.
  if (path.rfind(L"\\\\?\\", 0) == 0) start = 4;
  // A bare "C:" gives 3, past its end, and the loop in refuseReparsePoints then doesn't run at
  // all.
  if (path.size() >= start + 2 && path[start + 1] == L':') return start + 3;
  if (start == 0 && path.rfind(L"\\\\", 0) == 0) {  // \\server\share\ belongs to the root
    const std::size_t server = path.find(L'\\', 2);
    // In "\\srv\data\x" the server ends at index 5 and the share at 10, so the first component
    // begins at 11.
    if (server == std::wstring::npos) return path.size();
    const std::size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return start;
}

// Deletes through the handle, so a rename meanwhile can't redirect it to another entry. The handle
// needs DELETE access, a folder must already be empty, and the entry goes once its handles are
// closed.
Error markDeleted(HANDLE h) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info)) return lastWindowsError();
  return {};
}

// Clears the read-only attribute, which would keep the entry from being deleted.
void clearReadOnly(HANDLE h, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  FILE_BASIC_INFO basic{};  // zero times: left as they are
  basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  // Zero attributes would also mean "leave as they are", so an entry that is only read-only (0x1)
  // is set to NORMAL (0x80) instead of 0.
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  (void)SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

// The names in an open folder, "." and ".." left out.
Result<std::vector<std::wstring>> namesIn(HANDLE dir) {
  std::vector<std::wstring> names;
  // Aligned for the 64-bit fields of the entries that are read in place below.
  alignas(8) unsigned char buf[64 * 1024];
  // The first call starts the listing over, wherever the handle stood; the following ones continue
  // it.
  FILE_INFO_BY_HANDLE_CLASS cls = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(dir, cls, buf, sizeof buf)) {
      // The end of the listing arrives as an error code, and the names gathered so far are then
      // complete.
      if (GetLastError() == ERROR_NO_MORE_FILES) return names;
      return lastWindowsError();
    }
    cls = FileIdBothDirectoryInfo;
    for (std::size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf + offset);
      // The name has no terminator and its length is in bytes: 10 bytes are 5 characters.
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(std::move(name));
      // The offset counts from the current entry; 0 marks the last one in this buffer, and the
      // outer loop asks for the next batch.
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

// Ordinal and case-insensitive, so the result doesn't depend on the user's locale.
bool sameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The name is not there (so nothing needs removing).
bool absent(const Error& e) {
  // An error that carries no Windows code doesn't count as absence and stays an error.
  const auto code = windowsCodeOf(e);
  return code && (*code == ERROR_FILE_NOT_FOUND || *code == ERROR_PATH_NOT_FOUND);
}

}  // namespace

Result<LocalMem> protectedDescriptor(const FolderAccess& access) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(protectedFolderSddl(access)).c_str(),
                                                            SDDL_REVISION_1, &sd, nullptr)) {
    return lastWindowsError();
  }
  return LocalMem(sd);
}

Result<FileHandle> openIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share,
                          ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR sd, bool waitable) {
  using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                          PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
  using ToDosErrorFn = ULONG(NTAPI*)(NTSTATUS);
  static const auto ntCreateFile = systemProc<NtCreateFileFn>(L"ntdll.dll", "NtCreateFile");
  static const auto toDosError = systemProc<ToDosErrorFn>(L"ntdll.dll", "RtlNtStatusToDosError");
  if (ntCreateFile == nullptr || toDosError == nullptr) return windowsError(ERROR_PROC_NOT_FOUND);
  if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos ||
      name.size() * sizeof(wchar_t) > 0xFFFC) {
    return windowsError(ERROR_INVALID_NAME);
  }
  UNICODE_STRING text{};
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = parent;
  attributes.ObjectName = &text;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  attributes.SecurityDescriptor = sd;
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status =
      ntCreateFile(&h, access | (waitable ? SYNCHRONIZE : 0), &attributes, &io, nullptr,
                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                   options | FILE_OPEN_REPARSE_POINT | (waitable ? FILE_SYNCHRONOUS_IO_NONALERT : 0) |
                       FILE_OPEN_FOR_BACKUP_INTENT,
                   nullptr, 0);
  if (status < 0) return windowsError(toDosError(status));
  return FileHandle(h);
}

std::string sidText(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  // Takes over the system's allocation and outlives the conversion in the return below.
  LocalMem holder(text);
  return narrow(text);
}

std::string tokenUserSid(HANDLE token) {
  DWORD size = 0;
  // This call is expected to fail: it only reports the size needed. A size still 0 means that the
  // token can't be read.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buf(size);
  if (!GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return {};
  // The SID lies inside buf, so it is turned into text before buf goes.
  return sidText(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid);
}

std::string processUserSid() {
  Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  return tokenUserSid(token.get());
}

// Recognises Wine by an export that only its ntdll has, and asks once per process.
bool ownersKept() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

Error refuseReparsePoints(const std::wstring& path) {
  // Looks up each prefix that ends at a separator, then the whole path: "C:\a\b" checks "C:\a" and
  // "C:\a\b".
  for (std::size_t i = firstComponent(path); i <= path.size(); ++i) {
    if (i != path.size() && path[i] != L'\\' && path[i] != L'/') continue;
    const std::wstring part = path.substr(0, i);
    // A doubled or trailing backslash adds no component, so that prefix is skipped.
    if (part.empty() || part.back() == L'\\') continue;
    const DWORD attrs = GetFileAttributesW(part.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};  // the rest is new
      // Other failures, such as access denied, are returned: the part can't be shown to be free of
      // links.
      return windowsError(code);
    }
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return linkRefused(part);
  }
  return {};
}

Error createProtectedFolder(const std::wstring& path, const FolderAccess& access) {
  if (Error e = refuseReparsePoints(path)) return e;
  auto sd = protectedDescriptor(access);
  if (!sd.ok()) return sd.err;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd.value.get(), FALSE};
  if (!CreateDirectoryW(path.c_str(), &sa)) return lastWindowsError();
  return {};
}

Result<FileHandle> openFileNoLink(const std::wstring& path, DWORD access, DWORD share, DWORD creation) {
  // Looked at by name first and by handle afterwards: Wine shows a link only by name, Windows
  // by both, and the handle is what counts if the name changed in between.
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return linkRefused(path);
  FileHandle h(CreateFileW(path.c_str(), access, share, nullptr, creation,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return lastWindowsError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return lastWindowsError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return linkRefused(path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return windowsError(ERROR_ACCESS_DENIED);
  // A newly created file has exactly one name, so this concerns only files that were there before.
  if (info.nNumberOfLinks > 1) return errorf("%s ha più di un nome (collegamento fisico)", narrow(path));
  return h;
}

Error removeTreeNoFollow(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  // A missing path is an error here, whereas removeTreeIn takes it as done.
  if (attrs == INVALID_FILE_ATTRIBUTES) return lastWindowsError();
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The link itself goes; RemoveDirectoryW and DeleteFileW never touch a link's target.
    const BOOL removed =
        (attrs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (removed) return {};
    // A failed removal that left no error code is still reported, as a refused link.
    return GetLastError() != ERROR_SUCCESS ? lastWindowsError() : linkRefused(path);
  }
  // No FILE_SHARE_DELETE: while the entries go, nobody can rename or replace this folder.
  FileHandle h(CreateFileW(
      path.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return lastWindowsError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return lastWindowsError();
  const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  Error first;
  // A link seen only through the handle is not listed: it goes straight to markDeleted, which
  // removes the link itself.
  if (folder && !link) {
    auto names = namesIn(h.get());
    if (!names.ok()) return names.err;
    // The names were all read before the first removal, so deleting doesn't disturb the listing.
    // One failure doesn't stop the loop: the rest is still removed and the first error returned.
    for (const std::wstring& name : names.value) {
      Error e = removeTreeNoFollow(path + L"\\" + name);
      if (e && !first) first = e;
    }
  }
  if (first) return first;  // something inside stays, and so does the folder
  // Must come before markDeleted, which fails on a read-only entry.
  clearReadOnly(h.get(), info.dwFileAttributes);
  return markDeleted(h.get());
}

Result<FileHandle> openFolderNoLink(const std::wstring& path) {
  if (Error e = refuseReparsePoints(path)) return e;
  // The list and traverse rights let the handle serve as the parent that removeTreeIn and
  // createFreshFolderIn open entries from.
  FileHandle h(CreateFileW(path.c_str(),
                           FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return lastWindowsError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return lastWindowsError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return linkRefused(path);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return windowsError(ERROR_DIRECTORY);
  return h;
}

Error removeTreeIn(HANDLE parent, const std::wstring& name) {
  // The path serves only the look by name and the removal of links; entries are opened through the
  // parent's handle.
  auto folderPath = finalPathOf(parent);
  if (!folderPath.ok()) return folderPath.err;
  const std::wstring path = folderPath.value + L"\\" + name;
  // Looked at by name as well: Wine shows a link only by name.
  const DWORD attrs = GetFileAttributesW(path.c_str());
  const bool linkByName = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
  // No FILE_SHARE_DELETE: while the entries go, nobody can rename or replace this one.
  auto h = openIn(parent, name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, 0);
  // An entry that vanished since it was listed counts as removed.
  if (!h.ok()) return absent(h.err) ? Error() : h.err;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.value.get(), &info)) return lastWindowsError();
  const bool link = linkByName || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (link) {
    // The link itself goes; its target is never opened.
    const DWORD kind = linkByName ? attrs : info.dwFileAttributes;
    // Closed first: this handle doesn't share deletion, so removing the link by name would fail
    // with a sharing violation.
    h.value.reset();
    const BOOL removed =
        (kind & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return removed ? Error() : lastWindowsError();
  }
  if (folder) {
    auto names = namesIn(h.value.get());
    if (!names.ok()) return names.err;
    Error first;
    for (const std::wstring& entry : names.value) {
      // This folder's handle becomes the parent of the next level, so the whole chain above an
      // entry stays held while it is removed.
      Error e = removeTreeIn(h.value.get(), entry);
      if (e && !first) first = e;
    }
    if (first) return first;  // something inside stays, and so does the folder
  }
  clearReadOnly(h.value.get(), info.dwFileAttributes);
  return markDeleted(h.value.get());
}

Result<std::wstring> createFreshFolderIn(HANDLE parent, const std::wstring& name,
                                         const FolderAccess& access) {
  auto parentPath = finalPathOf(parent);
  if (!parentPath.ok()) return parentPath.err;
  if (Error e = removeTreeIn(parent, name)) {
    // Left there, it would stop every later start: out of the way instead.
    const std::wstring path = parentPath.value + L"\\" + name;
    // Not a link that only its name shows: the open followed it (Wine), and the rename would move
    // its target.
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
      return errorf("%s non rimossa: %w", narrow(path), e);
    auto aside = moveAsideIn(parent, name);
    if (!aside.ok())
      return errorf("%s non rimossa (%v) e non si lascia spostare: %w", narrow(path), e, aside.err);
    addFolderNote(format("%s non si lascia svuotare (%s): spostata in %s", narrow(path), e.message(),
                         narrow(parentPath.value + L"\\" + aside.value)));
  }
  auto sd = protectedDescriptor(access);
  if (!sd.ok()) return sd.err;
  auto made = openIn(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE, sd.value.get());
  if (!made.ok()) return made.err;
  auto finalPath = finalPathOf(made.value.get());
  if (!finalPath.ok()) return finalPath.err;
  const std::wstring expected = parentPath.value + L"\\" + name;
  if (!sameText(finalPath.value, expected))
    return errorf("%s porta a %s: non la uso", narrow(expected), narrow(finalPath.value));
  return finalPath.value;
}

Result<std::wstring> finalPathOf(HANDLE file) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file, buf.data(), static_cast<DWORD>(buf.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return lastWindowsError();
    // On success n leaves out the terminator, otherwise it is the size needed with it. A path of
    // 300 characters first gives 301, the buffer grows to 302, and the second call returns 300.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n + 1);
  }
  // Tested before the shorter prefix, which also matches and would leave "UNC\srv\share" instead
  // of "\\srv\share".
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + buf.substr(8);
  if (buf.rfind(L"\\\\?\\", 0) == 0) return buf.substr(4);
  return buf;
}

}  // namespace darvia::win
