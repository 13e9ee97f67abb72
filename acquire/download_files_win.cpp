#include <windows.h>

#include "acquire/download_files.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "core/win_handle.h"

namespace darvia {

namespace {

Result<std::wstring> widePath(std::string_view path) {
  auto w = win::toWide(path);
  if (!w.ok()) return w.err;
  if (w.value.find(L'\0') != std::wstring::npos) return windowsError(ERROR_INVALID_NAME);
  return w.value;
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

 private:
  win::FileHandle h_;
};

class WinDownloadFiles final : public DownloadFiles {
 public:
  Error createNewFolder(std::string_view path) override {
    auto w = widePath(path);
    if (!w.ok()) return w.err;
    if (!CreateDirectoryW(w.value.c_str(), nullptr)) return lastWindowsError();
    return {};
  }

  Result<std::unique_ptr<TargetFile>> createFile(std::string_view path) override {
    auto w = widePath(path);
    if (!w.ok()) return w.err;
    // Nobody else may open the file while it is being written.
    win::FileHandle h(CreateFileW(w.value.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return lastWindowsError();
    return std::unique_ptr<TargetFile>(std::make_unique<WinTargetFile>(std::move(h)));
  }
};

}  // namespace

DownloadFiles& realDownloadFiles() {
  static auto* files = new WinDownloadFiles();
  return *files;
}

}  // namespace darvia
