// The host window: its creation, its messages (size, DPI, activation, closing), the loop, and
// fitting the control and its page to the client area.
#include "platform/webview_window_win.h"

#include <tuple>

#include "core/format.h"
#include "core/sysdll_win.h"
#include "core/win_error.h"
#include "platform/engine_start_win.h"
#include "platform/text_scale_win.h"
#include "platform/webview_zoom.h"

namespace darvia::win {

namespace {

using namespace webview2;

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;  // caption, system menu, sizing frame, min/max boxes

// The window's DPI, 0 when Windows cannot say (older systems, no window).
UINT windowDpi(HWND hwnd) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiForWindow = systemProc<DpiForWindow>(L"user32.dll", "GetDpiForWindow");
  return (hwnd != nullptr && dpiForWindow != nullptr) ? dpiForWindow(hwnd) : 0;
}

// The outer size for a client area of width × height with this style, at the window's DPI where
// Windows can say (per-monitor aware windows have DPI-scaled frames), else at the system's.
SIZE outerSize(HWND hwnd, int width, int height, DWORD style) {
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = systemProc<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  const UINT dpi = windowDpi(hwnd);
  if (adjustForDpi == nullptr || dpi == 0 || !adjustForDpi(&r, style, FALSE, 0, dpi)) {
    AdjustWindowRectEx(&r, style, FALSE, 0);
  }
  return {r.right - r.left, r.bottom - r.top};
}

bool registerWindowClass(WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void setIcons(HWND hwnd, int resource) {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  for (auto [which, cx, cy] :
       {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}, std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(resource), IMAGE_ICON, GetSystemMetrics(cx),
                             GetSystemMetrics(cy), LR_SHARED);
    if (icon != nullptr) SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
}

}  // namespace

WebViewWindow::WebViewWindow(const WindowOptions& options)
    : debug_(options.debug),
      autoFocus_(options.autoFocus),
      pageWidth_(options.pageWidth),
      pageHeight_(options.pageHeight),
      browserExitWait_(options.browserExitWait),
      engineStartWait_(options.engineStartWait),
      note_(options.note) {
  dataFolder_ = options.dataFolder;
  textScale_ = textScaleFactor();
  if (!apartment_.ok()) {
    failure_ = engineError("CoInitializeEx", apartment_.result());
    return;
  }
  if (!registerWindowClass(&WebViewWindow::windowProc)) {
    failure_ = errorf("RegisterClassExW non riuscito: %w", lastWindowsError());
    return;
  }
  const SIZE size = outerSize(nullptr, options.width, options.height, kStyle);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (options.centered) {
    x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  }
  // WM_NCCREATE sets hwnd_ and routes the window's messages here.
  CreateWindowExW(0, kWindowClass, options.title.c_str(), kStyle, x, y, size.cx, size.cy, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) {
    failure_ = errorf("CreateWindowExW non riuscito: %w", lastWindowsError());
    return;
  }
  dispatcher_.setTarget(hwnd_);
  setIcons(hwnd_, options.iconResource);
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

WebViewWindow::~WebViewWindow() {
  alive_.reset();
  teardown();
  awaitBrowserExit();
  dispatcher_.setTarget(nullptr);
  if (hwnd_ != nullptr) {
    // Destroyed by its owner, not closed by the user: no quit message for a loop.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK WebViewWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<WebViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WebViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self != nullptr ? self->handle(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT WebViewWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WindowDispatcher::kWakeMessage:
      dispatcher_.runQueued();
      return 0;
    case WM_SIZE:
      if (controller_) {
        controller_->put_IsVisible(wp != SIZE_MINIMIZED);
        fitController();
      }
      return 0;
    case WM_TIMER:
      if (wp != kRestartTimer) break;
      KillTimer(hwnd, kRestartTimer);
      restartEngine();
      return 0;
    case WM_DPICHANGED:
      onDpiChanged(*reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_SETTINGCHANGE:
      onSettingChanged();
      break;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_ACTIVATE:
      if (autoFocus_ && controller_ && LOWORD(wp) != WA_INACTIVE && HIWORD(wp) == 0) {
        controller_->MoveFocus(MoveFocusReason::Programmatic);
        return 0;  // the default would put the focus on this window instead
      }
      break;
    case WM_DESTROY:  // closed: the close button, the system menu, Alt+F4, destroy()
      teardown();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      dispatcher_.setTarget(nullptr);
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void WebViewWindow::startEngine(CreateWebViewEnvironmentFn createEnvironment,
                                std::function<void(Error)> ready, bool retry) {
  win::startEngine(
      createEnvironment, dataFolder_, hwnd_, engineStartWait_, retry, note_,
      [life = std::weak_ptr<WebViewWindow*>(alive_),
       ready = std::move(ready)](Result<StartedEngine> started) {
        const auto self = life.lock();
        if (!self || (*self)->hwnd_ == nullptr) {  // closed meanwhile: nobody to show a page
          if (started.value.controller) started.value.controller->Close();
          return;
        }
        if (started.err) {
          // Its browser may run, on the data folder: the end and the next start wait for it.
          (*self)->watchBrowserExit(std::move(started.value.exit));
          ready(started.err);
          return;
        }
        (*self)->watchBrowserExit(std::move(started.value.exit));
        if (Error attached = (*self)->attach(started.value.environment, started.value.controller)) {
          started.value.controller->Close();
          ready(attached);
          return;
        }
        ready(Error());
      });
}

void WebViewWindow::destroy() {
  if (hwnd_ != nullptr) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void WebViewWindow::setSize(int width, int height, SizeHint hint) {
  if (hwnd_ == nullptr) return;
  auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  if (hint == SizeHint::Fixed) {
    style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style));
  }
  const SIZE size = outerSize(hwnd_, width, height, style);
  SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  fitController();
}

void WebViewWindow::run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    dispatcher_.runQueued();  // also tasks whose wake-up message could not be posted
  }
  // The page is done with: the browser closes now, so that its data folder is free to go.
  teardown();
  awaitBrowserExit();
}

void WebViewWindow::fitController() {
  RECT client{};
  if (!controller_ || hwnd_ == nullptr || !GetClientRect(hwnd_, &client)) return;
  if (pageWidth_ <= 0 || pageHeight_ <= 0) {
    controller_->put_Bounds(client);
    return;
  }
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) {  // minimized: nothing to lay out
    controller_->put_Bounds(client);
    return;
  }
  const PageScale scale = pageScale(width, height, pageWidth_, pageHeight_, windowDpi(hwnd_), textScale_);
  if (scaler_) scaler_->put_RasterizationScale(scale.rasterizationScale);
  controller_->SetBoundsAndZoomFactor(client, scale.zoomFactor);
}

void WebViewWindow::onDpiChanged(const RECT& suggested) {
  // Moved to a monitor of another DPI (or the monitor's scale changed): the window takes the size
  // Windows suggests, which keeps its size to the eye, and the page keeps its size in CSS pixels
  // at the new scale.
  if (hwnd_ == nullptr) return;
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  fitController();
}

void WebViewWindow::onSettingChanged() {
  // Windows tells of a new text size only as one of its settings: the value is read again.
  const double now = textScaleFactor();
  if (now == textScale_) return;
  textScale_ = now;
  fitController();
  if (textScaleChanged_) textScaleChanged_();
}

void WebViewWindow::note(const std::string& line) const {
  if (note_) note_(line);
}

}  // namespace darvia::win
