#pragma once
// Reparse points under Wine: a Unix symbolic link inside the prefix shows to Windows programs as a
// folder or file with FILE_ATTRIBUTE_REPARSE_POINT, as a junction or mount point does on Windows.
// Wine's own CreateSymbolicLinkW makes nothing, so the link is made by /bin/ln, which Wine starts
// as a Unix program.
#include <windows.h>

#include <string>

#include "core/win_handle.h"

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
// ten seconds: the handle Wine gives for a Unix program does not wait for it.
template <class Done>
bool runUnix(const wchar_t* program, const std::string& args, Done done) {
  std::wstring cmd = std::wstring(program) + L" " + std::wstring(args.begin(), args.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring image = std::wstring(L"Z:") + program;
  if (!CreateProcessW(image.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  win::Handle process(pi.hProcess), thread(pi.hThread);
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// Makes `link` a symbolic link to `target`; true when `link` then shows as a reparse point.
inline bool makeUnixLink(const std::wstring& target, const std::wstring& link) {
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
  const std::string p = unixPath(path);
  if (p.empty()) return false;
  return runUnix(L"/bin/rm", "-rf \"" + p + "\"",
                 [&] { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace darvia::testing
