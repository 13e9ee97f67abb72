#include <windows.h>

#include "core/log_place.h"
#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia {

namespace {

class WinAppendFile final : public AppendFile {
 public:
  explicit WinAppendFile(win::FileHandle h) : h_(std::move(h)) {}
  bool append(std::string_view bytes) override {
    DWORD written = 0;
    return WriteFile(h_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
           written == bytes.size();
  }

 private:
  win::FileHandle h_;
};

// The folder gets SYSTEM and Administrators full control and Users read, whatever ProgramData
// would hand down; one that a standard user made first (and so owns), or a link, is refused.
class SecureLogPlace final : public LogPlace {
 public:
  Result<std::unique_ptr<AppendFile>> open(System&, std::string_view folder, std::string_view path) override {
    auto wfolder = win::toWide(folder);
    auto wpath = win::toWide(path);
    if (!wfolder.ok()) return wfolder.err;
    if (!wpath.ok()) return wpath.err;
    if (Error e = win::ensureAdminFolder(wfolder.value, {.usersRead = true, .modifiers = {}})) return e;
    auto h =
        win::openFileNoLink(wpath.value, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (!h.ok()) return h.err;
    return std::unique_ptr<AppendFile>(std::make_unique<WinAppendFile>(std::move(h.value)));
  }
};

}  // namespace

LogPlace& systemLogPlace() {
  static auto* place = new SecureLogPlace();
  return *place;
}

}  // namespace darvia
