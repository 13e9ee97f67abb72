#include <windows.h>

#include "core/format.h"
#include "core/secure_folder_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "rustdesk/service_file_write.h"

namespace darvia {

Error replaceServiceFile(const std::string& path, std::string_view content) {
  const std::wstring target = win::wide(path);
  const std::wstring fresh = target + L".darvia-new";
  if (Error err = win::refuseReparsePoints(target)) return err;
  DeleteFileW(fresh.c_str());
  {
    Result<win::FileHandle> file = win::openFileNoLink(fresh, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file.ok()) return errorf("%s: %w", path, file.err);
    DWORD wrote = 0;
    if (!WriteFile(file.value.get(), content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr) ||
        wrote != content.size() || !FlushFileBuffers(file.value.get())) {
      Error err = lastWindowsError();
      file.value.reset();
      DeleteFileW(fresh.c_str());
      return errorf("%s: %w", path, err);
    }
  }
  if (!MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Error err = lastWindowsError();
    DeleteFileW(fresh.c_str());
    return errorf("%s: %w", path, err);
  }
  return {};
}

}  // namespace darvia
