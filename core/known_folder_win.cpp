#include "core/known_folder_win.h"

#include "core/win_error.h"

namespace darvia::win {

namespace {

// "C:\…" or "\\server\share\…": a path that names one place whatever the current folder is.
bool isAbsolute(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return true;
  return path.rfind(L"\\\\", 0) == 0;
}

// A folder from one of the GetSystem…DirectoryW calls, which read no environment variable.
Result<std::wstring> folderFrom(UINT(WINAPI* get)(LPWSTR, UINT)) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = get(buf.data(), static_cast<UINT>(buf.size()));
    if (n == 0) return lastWindowsError();
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n + 1);
  }
  while (buf.size() > 3 && buf.back() == L'\\') buf.pop_back();
  if (!isAbsolute(buf)) return windowsError(ERROR_PATH_NOT_FOUND);
  return buf;
}

}  // namespace

// The known folder's path as the system keeps it; KF_FLAG_DONT_VERIFY because a folder that is
// missing is still the right place to name.
Result<std::wstring> knownFolderPath(REFKNOWNFOLDERID id) {
  PWSTR known = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &known);
  std::wstring path = SUCCEEDED(hr) && known != nullptr ? known : L"";
  CoTaskMemFree(known);
  if (FAILED(hr)) return windowsError(static_cast<std::uint32_t>(hr));
  if (path.empty() || !isAbsolute(path)) return windowsError(ERROR_PATH_NOT_FOUND);
  return path;
}

Result<std::wstring> windowsFolder() { return folderFrom(GetSystemWindowsDirectoryW); }

Result<std::wstring> system32Folder() { return folderFrom(GetSystemDirectoryW); }

}  // namespace darvia::win
