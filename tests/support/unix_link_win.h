#pragma once
// Reparse points under Wine: a Unix symbolic link inside the prefix shows to Windows programs as a
// folder or file with FILE_ATTRIBUTE_REPARSE_POINT, as a junction or mount point does on Windows.
// Wine's own CreateSymbolicLinkW makes nothing, so the link is made by /bin/ln, which Wine starts
// as a Unix program. On Windows (the Windows kit) the same calls make and remove real symbolic
// links (the tests run elevated).
#include <windows.h>

#include <string>

#include "core/win_handle.h"
#include "tests/support/windows_only_win.h"

namespace darvia::testing {

// The Unix path of a Windows path (Wine's kernel32 export); empty when not under Wine.
inline std::string unixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto fn = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (fn == nullptr) return {};
  char* name = fn(path.c_str());
  if (name == nullptr) return {};
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Starts a Unix program (ASCII arguments, quoted as given) and waits until `done` is true, at most
// ten seconds. Wine forks a Unix program without making a process or thread object, and the
// "handles" CreateProcessW then gives back are whatever its stack held: often a handle of this
// process still in use (a registry key kernelbase caches, a certificate store's). They are neither
// waited on nor closed: closing them would close that handle under its owner.
template <class Done>
bool runUnix(const wchar_t* program, const std::string& args, Done done) {
  std::wstring cmd = std::wstring(program) + L" " + std::wstring(args.begin(), args.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring image = std::wstring(L"Z:") + program;
  if (!CreateProcessW(image.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// Removes a tree on Windows, a link as the link, never what it points to.
inline bool removeWindowsTree(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return true;
  const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found;
    win::FindHandle find(FindFirstFileW((path + L"\\*").c_str(), &found));
    for (bool more = static_cast<bool>(find); more; more = FindNextFileW(find.get(), &found) != 0) {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") removeWindowsTree(path + L"\\" + name);
    }
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return folder ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
}

// Makes `link` a symbolic link to `target`; true when `link` then shows as a reparse point.
inline bool makeUnixLink(const std::wstring& target, const std::wstring& link) {
  if (!underWine()) {
    const DWORD attrs = GetFileAttributesW(target.c_str());
    const DWORD kind = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0
                           ? SYMBOLIC_LINK_FLAG_DIRECTORY
                           : 0;
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), kind) &&
           (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  const std::string t = unixPath(target), l = unixPath(link);
  if (t.empty() || l.empty()) return false;
  if (!runUnix(L"/bin/ln", "-s \"" + t + "\" \"" + l + "\"",
               [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; })) {
    return false;
  }
  return (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes a tree the Unix way, links as links (Wine itself cannot remove a link).
inline bool removeUnixTree(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;  // nothing to run
  if (!underWine()) return removeWindowsTree(path);
  const std::string p = unixPath(path);
  if (p.empty()) return false;
  return runUnix(L"/bin/rm", "-rf \"" + p + "\"",
                 [&] { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace darvia::testing
