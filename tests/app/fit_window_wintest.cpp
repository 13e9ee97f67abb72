#include "app/fit_window_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/fit_window.h"
#include "tests/support/message_window_win.h"

namespace darvia {
namespace {

using testing::MessageWindow;

rect workArea() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

// The window is given the fitted size and ends up centred in the work area. Tall contents are
// shrunk to the work area's height.
TEST(FitWindow, FixesTheFittedSizeAndCentresTheWindow) {
  for (const int height : {640, 4000}) {
    MessageWindow window;
    HWND hwnd = static_cast<HWND>(window.nativeHandle());
    const rect work = workArea();
    ASSERT_GT(work.B - work.T, 0);
    const FittedSize size = fittedSize(540, height, GetDpiForWindow(hwnd), work);
    if (height == 4000) {
      ASSERT_LT(size.height, work.B - work.T) << "not shrunk";
    }

    fitWindow(window, 540, height);

    EXPECT_EQ(window.sizes, std::vector<std::string>{std::to_string(size.width) + "x" +
                                                     std::to_string(size.height) + " fixed"});
    // Centred by the window's real outer size, which the system may have held at its minimum.
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, work.L + (work.R - work.L - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, work.T + (work.B - work.T - (r.bottom - r.top)) / 2);
  }
}

// The user's text size, where Windows keeps it, grows the window with it.
TEST(FitWindow, GrowsWithTheUsersTextSize) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD percent = 125;
  RegSetValueExW(key, L"TextScaleFactor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&percent),
                 sizeof percent);
  MessageWindow window;
  HWND hwnd = static_cast<HWND>(window.nativeHandle());
  const rect work = {0, 0, 4000, 4000};  // the height the scaled size is checked against below
  const FittedSize plain = fittedSize(540, 200, GetDpiForWindow(hwnd), work);
  const FittedSize larger = fittedSize(540, 200, GetDpiForWindow(hwnd), work, 1.25);
  fitWindow(window, 540, 200);  // low enough to fit any work area at 125 %
  RegDeleteValueW(key, L"TextScaleFactor");
  RegCloseKey(key);
  ASSERT_GT(larger.height, plain.height);
  EXPECT_EQ(window.sizes, std::vector<std::string>{std::to_string(larger.width) + "x" +
                                                   std::to_string(larger.height) + " fixed"});
}

}  // namespace
}  // namespace darvia
