#include "platform/text_scale_win.h"

#include <windows.h>

namespace darvia::win {

double textScaleFactor() {
  DWORD percent = 0;
  DWORD size = sizeof percent;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                   RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS ||
      percent < 100 || percent > 225) {
    return 1.0;
  }
  return percent / 100.0;
}

}  // namespace darvia::win
