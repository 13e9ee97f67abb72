#include "platform/text_scale_win.h"

#include <windows.h>

#include <string>

#include "core/wide_win.h"
#include "platform/session_user_win.h"

namespace darvia::win {

namespace {

constexpr wchar_t kAccessibility[] = L"Software\\Microsoft\\Accessibility";

// The percentage under `key` (a user's hive), 0 when none is set or it cannot be read.
DWORD percentIn(HKEY root, const wchar_t* key) {
  DWORD percent = 0;
  DWORD size = sizeof percent;
  if (RegGetValueW(root, key, L"TextScaleFactor", RRF_RT_REG_DWORD, nullptr, &percent, &size) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return percent;
}

}  // namespace

double textScaleFactorIn(HKEY userHive) {
  const DWORD percent = percentIn(userHive, kAccessibility);
  if (percent < 100 || percent > 225) return 1.0;
  return percent / 100.0;
}

double textScaleFactor() {
  // The text size of the user at the screen, who may not be the account this program was elevated
  // with (no value in their hive: 100 %).
  const DesktopUserHive hive;
  return textScaleFactorIn(hive.key());
}

}  // namespace darvia::win
