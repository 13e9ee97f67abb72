#include <windows.h>

#include <vector>

#include "core/append_file_win.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/system.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

using win::narrow;
using win::toWide;

class WinAppendFile final : public AppendFile {
 public:
  explicit WinAppendFile(win::FileHandle h) : h_(std::move(h)) {}
  bool append(std::string_view bytes) override {
    DWORD written = 0;
    // WriteFile can succeed with fewer bytes than asked, so the count must match too; a short
    // write is reported as false, though its bytes are already in the file.
    return WriteFile(h_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
           written == bytes.size();
  }

 private:
  win::FileHandle h_;
};

// The open handle is itself the lock: destroying this object closes it and ends the refusal of
// writers, deleters and renames.
class WinHeldFile final : public HeldFile {
 public:
  explicit WinHeldFile(win::FileHandle h) : h_(std::move(h)) {}

 private:
  win::FileHandle h_;
};

Result<std::string> narrowed(const Result<std::wstring>& path) {
  if (!path.ok()) return path.err;
  return narrow(path.value);
}

class WinSystem final : public System {
 public:
  Result<std::string> systemFolder(SystemFolder which) override {
    switch (which) {
      case SystemFolder::ProgramFiles:
        return narrowed(win::knownFolderPath(FOLDERID_ProgramFiles));
      case SystemFolder::ProgramData:
        return narrowed(win::knownFolderPath(FOLDERID_ProgramData));
      case SystemFolder::Windows:
        return narrowed(win::windowsFolder());
      case SystemFolder::System32:
        return narrowed(win::system32Folder());
    }
    return windowsError(ERROR_INVALID_PARAMETER);
  }

  bool fileExists(std::string_view path) override {
    auto w = toWide(path);
    // The Win32 call stops at the first null character, so a path with one inside would have its
    // shorter front part tested instead; it counts as not existing.
    if (!w.ok() || w.value.find(L'\0') != std::wstring::npos) return false;
    const DWORD attrs = GetFileAttributesW(w.value.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::string computerName() override {
    DWORD size = 0;
    // This call is expected to fail; it only fills size with the length needed, terminating null
    // included. The second call sets size to the length without the null, which is what resize
    // needs.
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, name.data(), &size)) return {};
    name.resize(size);
    return narrow(name);
  }

  Result<std::string> exePath() override {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return lastWindowsError();
      // A path that does not fit is cut off and n equals the buffer size, so only a smaller n
      // proves that the path is whole. The buffer doubles from 260 up to 33280, the first size
      // past the 32768 limit, and then the loop gives up.
      if (n < buf.size()) {
        buf.resize(n);
        return narrow(buf);
      }
      if (buf.size() >= 32768) return windowsError(ERROR_INSUFFICIENT_BUFFER);
      buf.resize(buf.size() * 2);
    }
  }

  Result<std::vector<DirEntry>> listDir(std::string_view dir) override {
    auto w = toWide(dir);
    if (!w.ok()) return w.err;
    WIN32_FIND_DATAW fd;
    win::FindHandle find(FindFirstFileW((w.value + L"\\*").c_str(), &fd));
    if (!find) return lastWindowsError();
    std::vector<DirEntry> out;
    do {
      const std::wstring name = fd.cFileName;
      // In a do-while loop, continue goes to the FindNextFileW test, so skipping an entry still
      // moves on to the next.
      if (name == L"." || name == L"..") continue;
      out.push_back({narrow(name), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.get(), &fd));
    // FindNextFileW returns zero both at the end and on failure. Only this code means the listing
    // is complete; otherwise the partial list is dropped and the error returned.
    if (GetLastError() != ERROR_NO_MORE_FILES) return lastWindowsError();
    return out;
  }

  Result<std::string> readFile(std::string_view path) override {
    auto w = toWide(path);
    if (!w.ok()) return w.err;
    // Sharing for reading, writing and deletion lets the file be read while others hold it open,
    // such as a log still being written.
    win::FileHandle f(CreateFileW(w.value.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return lastWindowsError();
    std::string out;
    char buf[65536];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) return lastWindowsError();
      if (n == 0) break;
      out.append(buf, n);
    }
    return out;
  }

  Error createDirectories(std::string_view path) override {
    auto w = toWide(path);
    if (!w.ok()) return w.err;
    std::wstring p = w.value;
    // Each separator, and the end of the text, closes one prefix to create: "C:\a\b" skips "C:" at
    // i = 2, then creates "C:\a" at 4 and "C:\a\b" at 6.
    for (std::size_t i = 0; i <= p.size(); ++i) {
      if (i == p.size() || p[i] == L'\\' || p[i] == L'/') {
        if (i == 0 || (i == 2 && p[1] == L':')) continue;  // root or drive
        const std::wstring part = p.substr(0, i);
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED) {
          // A failure on a parent is passed over, since the last component shows whether it
          // mattered.
          if (i == p.size()) return lastWindowsError();
        }
      }
    }
    // Settles the cases let through above: a refused creation, or an existing name that is a file,
    // succeeds only if the path is now a directory.
    const DWORD attrs = GetFileAttributesW(p.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return windowsError(ERROR_PATH_NOT_FOUND);
    return {};
  }

  Error removeTree(std::string_view path) override {
    auto w = toWide(path);
    if (!w.ok()) return w.err;
    return win::removeTreeNoFollow(w.value);
  }

  Result<std::unique_ptr<AppendFile>> openAppend(std::string_view path) override {
    auto w = toWide(path);
    if (!w.ok()) return w.err;
    // With FILE_APPEND_DATA and no general write access, the system puts each write at the current
    // end of the file, even when another handle has made it longer.
    win::FileHandle h(CreateFileW(w.value.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return lastWindowsError();
    return win::appendFileOn(std::move(h));
  }

  Result<std::unique_ptr<HeldFile>> holdFile(std::string_view path) override {
    auto w = toWide(path);
    if (!w.ok()) return w.err;
    // The open also fails when another handle already has write or delete access, so a successful
    // hold means no such handle is open.
    win::FileHandle h(CreateFileW(w.value.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return lastWindowsError();
    return std::unique_ptr<HeldFile>(std::make_unique<WinHeldFile>(std::move(h)));
  }

  LocalTime localNow() override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  }
};

}  // namespace

System& realSystem() {
  // Created on the first call and never deleted, so the reference stays valid even in destructors
  // that run at process exit.
  static auto* sys = new WinSystem();
  return *sys;
}

std::unique_ptr<AppendFile> win::appendFileOn(win::FileHandle file) {
  return std::make_unique<WinAppendFile>(std::move(file));
}

}  // namespace darvia
