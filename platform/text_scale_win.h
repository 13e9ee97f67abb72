#pragma once
// The user's text size (Settings → Accessibility → Text size), as Windows keeps it for each user: a
// percentage from 100 to 225 in the user's Software\Microsoft\Accessibility, TextScaleFactor. The
// user at the screen's (platform/session_user_win.h), else the program's own user's.
// WebView2's documented rasterization scale is the monitor's DPI scale times this factor.
#include <windows.h>

namespace darvia::win {

// The text scale factor, 1.0 to 2.25; 1.0 when none is set or the value is out of range.
double textScaleFactor();
// The same, as kept in the hive `userHive` (HKEY_USERS\<SID> or HKEY_CURRENT_USER).
double textScaleFactorIn(HKEY userHive);

}  // namespace darvia::win
