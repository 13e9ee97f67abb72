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

}  // namespace
}  // namespace darvia
