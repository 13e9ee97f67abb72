#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "acquire/download_files.h"
#include "acquire/hash.h"
#include "acquire/installer_folder.h"
#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

// An embedded NUL is refused because the Win32 calls receive c_str() and would stop there:
// "setup", NUL, ".exe" would act on a file named "setup".
Result<std::wstring> widePath(std::string_view path) {
  auto w = win::toWide(path);
  if (!w.ok()) return w.err;
  if (w.value.find(L'\0') != std::wstring::npos) return windowsError(ERROR_INVALID_NAME);
  return w.value;
}

Result<FileIdentity> identityOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return lastWindowsError();
  return FileIdentity{.volume = info.dwVolumeSerialNumber,
                      .index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      .size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

class WinTargetFile final : public TargetFile {
 public:
  explicit WinTargetFile(win::FileHandle h) : h_(std::move(h)) {}
  Error write(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(h_.get(), bytes.data(), chunk, &written, nullptr)) return lastWindowsError();
      if (written == 0) return windowsError(ERROR_WRITE_FAULT);
      bytes = bytes.subspan(written);
    }
    return {};
  }
  Result<FileIdentity> identity() const override { return identityOf(h_.get()); }

 private:
  win::FileHandle h_;
};

class WinInstallerFile final : public InstallerFile {
 public:
  WinInstallerFile(win::FileHandle h, std::string path, std::string finalPath)
      : h_(std::move(h)), path_(std::move(path)), final_(std::move(finalPath)) {}

  const std::string& path() const override { return path_; }
  const std::string& finalPath() const override { return final_; }
  void* nativeHandle() const override { return h_.get(); }
  Result<FileIdentity> identity() const override { return identityOf(h_.get()); }

  // Read by offset, from 0 to the end, and the file pointer put back at the start: whatever reads
  // the handle next (the signature check) sees the file from its first byte.
  Result<std::string> sha256Hex() override {
    auto hash = newSha256();
    if (!hash.ok()) return hash.err;
    std::vector<char> buf(64u << 10);
    for (std::uint64_t offset = 0;;) {
      OVERLAPPED at{};
      // The 64-bit offset is split into two halves: 5 GiB is 0x140000000, giving OffsetHigh 1 and
      // Offset 0x40000000.
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD n = 0;
      if (!ReadFile(h_.get(), buf.data(), static_cast<DWORD>(buf.size()), &n, &at)) {
        // With an OVERLAPPED offset, a read at the end of the file can fail with this code instead
        // of succeeding with 0 bytes, so both count as the end. An empty file stops here at once
        // and gets the digest of no data.
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return lastWindowsError();
      }
      if (n == 0) break;
      if (Error e = hash.value->update(std::span<const char>(buf.data(), n))) return e;
      offset += n;
    }
    // On a synchronous handle, even reads by offset move the file pointer, hence the explicit
    // rewind.
    if (!SetFilePointerEx(h_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return lastWindowsError();
    return hash.value->finishHex();
  }

 private:
  win::FileHandle h_;
  std::string path_;
  std::string final_;
};

class WinDownloadFiles final : public DownloadFiles {
 public:
  // "<ProgramData>\Darvia", the folder the log lives in, found through the known folder (the
  // system's setting) rather than an environment variable, which the user can set. It holds the
  // log and the installers' folders, and only administrators can write it.
  Result<std::string> installerParent() override {
    PWSTR known = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DONT_VERIFY, nullptr, &known);
    // The text is copied before the shell's buffer is released. That buffer must be freed whether
    // or not the call succeeded, and CoTaskMemFree accepts null.
    std::wstring programData = SUCCEEDED(hr) && known != nullptr ? known : L"";
    CoTaskMemFree(known);
    if (FAILED(hr) || programData.empty()) return windowsError(static_cast<std::uint32_t>(hr));
    const std::wstring parent = programData + L"\\Darvia";
    if (Error e = win::ensureAdminFolder(parent, {.usersRead = true, .modifiers = {}})) return e;
    return win::narrow(parent);
  }

  Error createNewFolder(std::string_view path) override {
    auto w = widePath(path);
    if (!w.ok()) return w.err;
    return win::createProtectedFolder(w.value, {});
  }

  Result<std::unique_ptr<TargetFile>> createFile(std::string_view path) override {
    auto w = widePath(path);
    if (!w.ok()) return w.err;
    // Nobody else may open the file while it is being written.
    win::FileHandle h(CreateFileW(w.value.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return lastWindowsError();
    return std::unique_ptr<TargetFile>(std::make_unique<WinTargetFile>(std::move(h)));
  }

  Error copyFile(std::string_view from, std::string_view to) override {
    auto source = widePath(from);
    if (!source.ok()) return source.err;
    auto target = widePath(to);
    if (!target.ok()) return target.err;
    // TRUE makes the copy fail when the target exists, whereas createFile truncates an existing
    // file.
    if (!CopyFileW(source.value.c_str(), target.value.c_str(), TRUE)) return lastWindowsError();
    return {};
  }

  Result<std::unique_ptr<InstallerFile>> holdInstaller(std::string_view path) override {
    auto w = widePath(path);
    if (!w.ok()) return w.err;
    // Shared for reading only: writers, deleters and renames are refused while it is held.
    auto h = win::openFileNoLink(w.value, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!h.ok()) return h.err;
    // Asked of the open handle rather than worked out from the path text, so it names the file
    // that is actually held.
    auto final = win::finalPathOf(h.value.get());
    if (!final.ok()) return final.err;
    return std::unique_ptr<InstallerFile>(
        std::make_unique<WinInstallerFile>(std::move(h.value), std::string(path), win::narrow(final.value)));
  }

  Result<std::vector<std::string>> installerFolders() override {
    auto parent = installerParent();
    if (!parent.ok()) return parent.err;
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const std::wstring pattern = win::wide(parent.value) + L"\\" + win::wide(kInstallerFolderPrefix) + L"*";
    win::FindHandle find(FindFirstFileW(pattern.c_str(), &found));
    if (!find) {
      // No match is a normal result and gives an empty list; other codes are real failures.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
      return lastWindowsError();
    }
    do {
      const std::string name = win::narrow(found.cFileName);
      // The wildcard is only a first filter, since Windows may also match it against short 8.3
      // names; this test on the long name decides.
      if (isInstallerFolderName(name)) names.push_back(name);
    } while (FindNextFileW(find.get(), &found));
    // FindNextFileW returns FALSE both at the end and on failure, and only the last error tells
    // them apart. After a failure the names gathered so far are dropped, so a partial list is not
    // taken for a full one.
    if (GetLastError() != ERROR_NO_MORE_FILES) return lastWindowsError();
    return names;
  }

  Error removeInstallerFolder(std::string_view name) override {
    // The name is checked first, so a refused one neither creates the parent nor opens it.
    if (!isInstallerFolderName(name)) return windowsError(ERROR_INVALID_NAME);
    auto parent = installerParent();
    if (!parent.ok()) return parent.err;
    // Must stay open until removeTreeIn returns, as the removal works from this handle.
    auto held = win::openFolderNoLink(win::wide(parent.value));
    if (!held.ok()) return held.err;
    return win::removeTreeIn(held.value.get(), win::wide(name));
  }
};

}  // namespace

// Created on first use and not deleted, so the reference stays valid even while other statics are
// being destroyed at exit.
DownloadFiles& realDownloadFiles() {
  static auto* files = new WinDownloadFiles();
  return *files;
}

}  // namespace darvia
