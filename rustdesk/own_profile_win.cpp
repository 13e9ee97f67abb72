/*
 * Takes the password and salt out of RustDesk.toml in the user's roaming profile, and separately
 * makes a stamp by which a file's change can be noticed. forgetOwnPassword finds the roaming
 * folder and forgetIn walks down from it, opening each name relative to the handle already held
 * and checked. withoutImportedPassword decides what stays, and the reading, rewriting and reading
 * back all go through the one file handle.
 */
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include "core/format.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "rustdesk/imported_settings.h"
#include "rustdesk/own_profile.h"

namespace darvia {

namespace {

Result<std::string> readAll(HANDLE file) {
  std::string content;
  char buf[4096];
  DWORD got = 0;
  // The same handle is read before and after the rewrite, so the position must return to the start
  // each time.
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return lastWindowsError();
  while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) content.append(buf, got);
  return content;
}

// A reparse point (link, junction) opened as itself, or a file with other names too.
bool linked(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  // A failed query counts as linked, so the walk stops at anything it couldn't examine.
  return !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         info.nNumberOfLinks > 1;
}

// Reaches the file from `roaming` through no link, one name at a time, and rewrites it.
Error forgetIn(const std::wstring& roaming, std::string& removed) {
  // Backup semantics are needed to open a folder with CreateFileW, and the reparse point flag
  // opens a link as itself, so that linked can see it.
  win::FileHandle h(CreateFileW(roaming.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  if (!h) return lastWindowsError();
  const wchar_t* const names[] = {L"RustDesk", L"config", L"RustDesk.toml"};
  for (int i = 0; i < 3; ++i) {
    if (linked(h.get())) return Error::msg("un collegamento sulla strada del file");
    // Steps 0 and 1 open folders to pass through, step 2 opens the file to read and write. The
    // file is shared for reading only, so nobody else can open it for writing or delete it while
    // it is held.
    Result<win::FileHandle> next = win::openIn(
        h.get(), names[i], i < 2 ? FILE_TRAVERSE | FILE_READ_ATTRIBUTES : GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | (i < 2 ? FILE_SHARE_WRITE : 0), FILE_OPEN,
        i < 2 ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE);
    const auto code = next.err.ownWindowsCode();
    if (code && (*code == ERROR_FILE_NOT_FOUND || *code == ERROR_PATH_NOT_FOUND)) return {};  // none there
    if (!next.ok()) return next.err;
    h = std::move(next.value);
  }
  // The loop checks each handle before going one name deeper, so the file opened last is still
  // unchecked here.
  if (linked(h.get())) return Error::msg("un collegamento sulla strada del file");
  const Result<std::string> content = readAll(h.get());
  if (!content.ok()) return content.err;
  ImportedSettings cleared = withoutImportedPassword(content.value);
  if (cleared.removed.empty()) return {};
  DWORD wrote = 0;
  // The new text goes over the old from the start, and SetEndOfFile then cuts at the position
  // reached. Without that cut, a file going from 500 to 400 bytes would keep its last 100 old
  // bytes.
  if (!SetFilePointerEx(h.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
      !WriteFile(h.get(), cleared.kept.data(), static_cast<DWORD>(cleared.kept.size()), &wrote, nullptr) ||
      wrote != cleared.kept.size() || !SetEndOfFile(h.get()) || !FlushFileBuffers(h.get()))
    return lastWindowsError();
  const Result<std::string> back = readAll(h.get());
  if (!back.ok() || back.value != cleared.kept) return Error::msg("riletto, non è il file scritto");
  // Names are listed only after the read back matched, so an error leaves the list as it was.
  for (const std::string& name : cleared.removed) appendListed(removed, quote(name));
  return {};
}

}  // namespace

Result<std::string> forgetOwnPassword() {
  const Result<std::wstring> roaming = win::knownFolderPath(FOLDERID_RoamingAppData);
  if (!roaming.ok()) return roaming.err;
  std::string removed;
  if (Error err = forgetIn(roaming.value, removed))
    return errorf("%s\\RustDesk\\config\\RustDesk.toml: %w", win::narrow(roaming.value), err);
  return removed;
}

std::string fileStampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data)) return {};
  // High half before low half, size before time: a file of 1200 bytes gives a text starting with
  // "0:1200:".
  return format("%d:%d:%d:%d", data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime.dwHighDateTime,
                data.ftLastWriteTime.dwLowDateTime);
}

}  // namespace darvia
