// The program's own folders under ProgramData (the log's, RustDesk's children's, the installer's):
// taken as they are only when nobody but administrators can have prepared them, otherwise moved
// aside and made afresh (core/secure_folder_win.h, ensureAdminFolder).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <cstring>

#include "core/folder_notes.h"
#include "core/format.h"
#include "core/number_text.h"
#include "core/random.h"
#include "core/secure_folder_win.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia::win {

namespace {

// The access entries of a descriptor's access list in the descriptor language, without the list's
// flags ("D:PAI(...)(...)" gives "(...)(...)"): what decides who may do what.
std::wstring accessEntries(PSECURITY_DESCRIPTOR sd) {
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr)) {
    return {};
  }
  LocalMem holder(text);
  const std::wstring all(text);
  const std::size_t first = all.find(L'(');
  return first == std::wstring::npos ? std::wstring() : all.substr(first);
}

// What stands at `name` in the held parent, judged for taking as the program's folder.
Result<EntryJudgement> judgeIn(HANDLE parent, const std::wstring& path, const std::wstring& name,
                               const FolderAccess& access) {
  ExistingEntry entry;
  // Looked at by name as well: Wine shows a link only by name.
  const DWORD byName = GetFileAttributesW(path.c_str());
  entry.linkByName = byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT);
  auto h = openIn(parent, name, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  FILE_OPEN, 0);
  // Ours always lets administrators in: an entry that shuts them out (another account's folder with
  // an access list of its own) is someone else's, moved aside unread through the parent.
  if (!h.ok() && windowsCodeOf(h.err) == ERROR_ACCESS_DENIED) {
    return EntryJudgement{EntryVerdict::moveAside, "non si lascia leggere dagli amministratori"};
  }
  if (!h.ok()) return h.err;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.value.get(), &info)) return lastWindowsError();
  entry.linkByHandle = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  entry.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR current = nullptr;
  const DWORD got =
      GetSecurityInfo(h.value.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, nullptr, nullptr, &current);
  if (got != ERROR_SUCCESS) return windowsError(got);
  LocalMem currentHolder(current);
  entry.owner = sidText(owner);
  entry.accessEntries = narrow(accessEntries(current));
  auto wanted = protectedDescriptor(access);
  if (!wanted.ok()) return wanted.err;
  return judgeExistingFolder(entry, narrow(accessEntries(wanted.value.get())), processUserSid(),
                             ownersKept());
}

// "<name>.spostata-YYYYMMDD-HHMMSS-<8 hex digits>": a name nobody could have taken first.
Result<std::wstring> asideName(const std::wstring& name) {
  unsigned char bytes[4] = {};
  if (Error e = realRandom().fill(bytes)) return e;
  SYSTEMTIME t{};
  GetSystemTime(&t);
  std::string suffix = ".spostata-" + zeroPadded(t.wYear, 4) + zeroPadded(t.wMonth, 2) +
                       zeroPadded(t.wDay, 2) + "-" + zeroPadded(t.wHour, 2) + zeroPadded(t.wMinute, 2) +
                       zeroPadded(t.wSecond, 2) + "-";
  for (unsigned char b : bytes) suffix += hexPadded(b, 2);
  return name + wide(suffix);
}

Error createIn(HANDLE parent, const std::wstring& name, const FolderAccess& access) {
  auto sd = protectedDescriptor(access);
  if (!sd.ok()) return sd.err;
  auto made = openIn(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE, sd.value.get());
  return made.ok() ? Error() : made.err;
}

bool isAbsent(const Error& e) {
  const auto code = windowsCodeOf(e);
  return code && (*code == ERROR_FILE_NOT_FOUND || *code == ERROR_PATH_NOT_FOUND);
}

}  // namespace

Result<std::wstring> moveAsideIn(HANDLE parent, const std::wstring& name) {
  auto h = openIn(parent, name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0,
                  nullptr, false);
  if (!h.ok()) return h.err;
  auto aside = asideName(name);
  if (!aside.ok()) return aside.err;
  const std::size_t bytes = aside.value.size() * sizeof(wchar_t);
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = parent;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::memcpy(info->FileName, aside.value.data(), bytes);
  // NtSetInformationFile itself: SetFileInformationByHandle may take the name as a path of its own.
  using SetInformationFn = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, PVOID, ULONG, ULONG);
  using ToDosErrorFn = ULONG(NTAPI*)(LONG);
  static const auto setInformation = systemProc<SetInformationFn>(L"ntdll.dll", "NtSetInformationFile");
  static const auto toDosError = systemProc<ToDosErrorFn>(L"ntdll.dll", "RtlNtStatusToDosError");
  if (setInformation == nullptr || toDosError == nullptr) return windowsError(ERROR_PROC_NOT_FOUND);
  constexpr ULONG kFileRenameInformation = 10;
  IO_STATUS_BLOCK io{};
  const LONG status =
      setInformation(h.value.get(), &io, info, static_cast<ULONG>(buf.size()), kFileRenameInformation);
  if (status < 0) return windowsError(toDosError(status));
  return aside.value;
}

Error ensureAdminFolder(const std::wstring& path, const FolderAccess& access) {
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 >= path.size()) return windowsError(ERROR_INVALID_NAME);
  const std::wstring name = path.substr(cut + 1);
  auto parent = openFolderNoLink(path.substr(0, cut));
  if (!parent.ok()) return errorf("%s non si lascia aprire: %w", narrow(path.substr(0, cut)), parent.err);
  // Two rounds: what is there is moved aside once; a second stranger in between is an error.
  for (int round = 0; round < 2; ++round) {
    if (!createIn(parent.value.get(), name, access)) return {};
    auto judged = judgeIn(parent.value.get(), path, name, access);
    if (!judged.ok() && isAbsent(judged.err)) continue;  // gone meanwhile: make it
    // What cannot even be looked at (an access list that shuts the administrators out) cannot be
    // taken, and would stop every later start: it goes aside like any stranger.
    const std::string why =
        judged.ok() ? judged.value.why : format("non si lascia esaminare (%s)", judged.err.message());
    if (judged.ok() && judged.value.verdict == EntryVerdict::ours) return {};
    if (judged.ok() && judged.value.verdict == EntryVerdict::refuse)
      return errorf("%s %s: non la uso", narrow(path), why);
    auto aside = moveAsideIn(parent.value.get(), name);
    if (!aside.ok()) return errorf("%s %s e non si lascia spostare: %w", narrow(path), why, aside.err);
    addFolderNote(format("%s %s: spostata in %s e creata di nuovo", narrow(path), why, narrow(aside.value)));
  }
  return errorf("%s non si lascia creare di nuovo", narrow(path));
}

}  // namespace darvia::win
