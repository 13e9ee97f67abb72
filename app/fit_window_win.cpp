#include "app/fit_window_win.h"

#include <windows.h>

#include "app/fit_window.h"
#include "core/sysdll_win.h"
#include "platform/text_scale_win.h"

namespace darvia {

namespace {

rect fromRECT(const RECT& r) {
  return {static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
          static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
}

}  // namespace

void fitWindow(Window& view, int width, int height) {
  // Bound on first use from user32.dll in the system folder; a missing function counts as a
  // failed call, whose result is not examined anyway.
  static const auto getDpiForWindow =
      win::systemProc<decltype(&::GetDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
  static const auto systemParametersInfo =
      win::systemProc<decltype(&::SystemParametersInfoW)>(L"user32.dll", "SystemParametersInfoW");
  static const auto getWindowRect =
      win::systemProc<decltype(&::GetWindowRect)>(L"user32.dll", "GetWindowRect");
  static const auto setWindowPos = win::systemProc<decltype(&::SetWindowPos)>(L"user32.dll", "SetWindowPos");

  HWND window = static_cast<HWND>(view.nativeHandle());
  const UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
  RECT work{};
  if (systemParametersInfo != nullptr) systemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);

  const FittedSize size = fittedSize(width, height, dpi, fromRECT(work), win::textScaleFactor());
  view.setSize(size.width, size.height, SizeHint::Fixed);

  RECT outer{};
  if (getWindowRect != nullptr) getWindowRect(window, &outer);
  const WindowPosition at = centredPosition(fromRECT(work), fromRECT(outer));
  if (setWindowPos != nullptr) {
    setWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace darvia
