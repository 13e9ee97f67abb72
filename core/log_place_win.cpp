#include <windows.h>

#include "core/append_file_win.h"
#include "core/log_place.h"
#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"

namespace darvia {

namespace {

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
    return win::appendFileOn(std::move(h.value));
  }
};

}  // namespace

LogPlace& systemLogPlace() {
  static auto* place = new SecureLogPlace();
  return *place;
}

}  // namespace darvia
