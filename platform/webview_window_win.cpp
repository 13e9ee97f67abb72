#include "platform/webview_window_win.h"

#include <string_view>
#include <tuple>

#include "core/format.h"
#include "core/sysdll_win.h"
#include "core/wide_win.h"
#include "core/win_error.h"
#include "platform/call_protocol.h"
#include "platform/com_handler_win.h"
#include "platform/process_exit_win.h"
#include "platform/webview_zoom.h"

namespace darvia::win {

namespace {

using namespace webview2;

// What the engine reports as the source of a document loaded with NavigateToString.
constexpr std::wstring_view kOwnDocumentSource = L"about:blank";

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;  // caption, system menu, sizing frame, min/max boxes

Error engineError(const char* what, HRESULT hr) {
  return errorf("%s non riuscito: %w", what, windowsError(static_cast<std::uint32_t>(hr)));
}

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
      note_(options.note) {
  dataFolder_ = options.dataFolder;
  if (!apartment_.ok() || !registerWindowClass(&WebViewWindow::windowProc)) return;
  const SIZE size = outerSize(nullptr, options.width, options.height, kStyle);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (options.centered) {
    x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  }
  // WM_NCCREATE sets hwnd_ and routes the window's messages here.
  CreateWindowExW(0, kWindowClass, options.title.c_str(), kStyle, x, y, size.cx, size.cy, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) return;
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
    case WM_DPICHANGED:
      onDpiChanged(*reinterpret_cast<const RECT*>(lp));
      return 0;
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

Error WebViewWindow::attach(ComPtr<ICoreWebView2Environment> environment,
                            ComPtr<ICoreWebView2Controller> controller) {
  ComPtr<ICoreWebView2> webview;
  HRESULT hr = controller->get_CoreWebView2(&webview);
  if (FAILED(hr) || !webview) return engineError("get_CoreWebView2", hr);
  ComPtr<ICoreWebView2Settings> settings;
  hr = webview->get_Settings(&settings);
  if (FAILED(hr) || !settings) return engineError("get_Settings", hr);
  // The page is laid out for its own size: the user's zoom (Ctrl+wheel, Ctrl+plus, pinch) would
  // push it out of the window.
  if (FAILED(hr = settings->put_IsZoomControlEnabled(FALSE)))
    return engineError("put_IsZoomControlEnabled", hr);
  if (!debug_) {
    if (FAILED(hr = settings->put_AreDevToolsEnabled(FALSE)))
      return engineError("put_AreDevToolsEnabled", hr);
    if (FAILED(hr = settings->put_AreDefaultContextMenusEnabled(FALSE))) {
      return engineError("put_AreDefaultContextMenusEnabled", hr);
    }
    // No reload, find, print or zoom keys (older engines have no such setting).
    ComPtr<ICoreWebView2Settings3> settings3;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3,
                                           reinterpret_cast<void**>(settings3.ReleaseAndGetAddressOf()))) &&
        settings3 && FAILED(hr = settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE))) {
      return engineError("put_AreBrowserAcceleratorKeysEnabled", hr);
    }
  }
  // Nothing dragged in from outside lands in the page (older engines have no such setting).
  ComPtr<ICoreWebView2Controller4> controller4;
  if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller4,
                                           reinterpret_cast<void**>(controller4.ReleaseAndGetAddressOf()))) &&
      controller4 && FAILED(hr = controller4->put_AllowExternalDrop(FALSE))) {
    return engineError("put_AllowExternalDrop", hr);
  }
  // The window sets the rasterization scale itself, to the monitor's DPI scale, and zooms the
  // page to its size: the engine neither follows the monitor nor the user's text size behind the
  // window's back (with detection off it never changes the scale on its own). Older engines keep
  // their own scale, the monitor's.
  if (controller4 && pageWidth_ > 0 && pageHeight_ > 0) {
    if (FAILED(hr = controller4->put_ShouldDetectMonitorScaleChanges(FALSE))) {
      return engineError("put_ShouldDetectMonitorScaleChanges", hr);
    }
    scaler_ = controller4;
  }
  if (Error e = listen(webview.Get())) return e;
  // The browser's process keeps files in the data folder until it has exited: the end waits for it.
  UINT32 browser = 0;
  if (SUCCEEDED(webview->get_BrowserProcessId(&browser))) {
    browserProcess_ = openProcessToAwait(browser);
    browserProcessId_ = browser;
  }
  environment_ = std::move(environment);
  controller_ = std::move(controller);
  webview_ = std::move(webview);
  controller_->put_IsVisible(TRUE);
  fitController();
  if (autoFocus_ && GetForegroundWindow() == hwnd_) controller_->MoveFocus(MoveFocusReason::Programmatic);
  return {};
}

Error WebViewWindow::listen(ICoreWebView2* webview) {
  // Both before any page is loaded: no navigation slips through, no call of the first page is
  // missed. A navigation announced after this window is gone is cancelled too.
  auto onNavigation = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
      [life = std::weak_ptr<WebViewWindow*>(alive_)](ICoreWebView2*,
                                                     ICoreWebView2NavigationStartingEventArgs* args) {
        if (auto self = life.lock()) {
          (*self)->onNavigationStarting(args);
        } else if (args != nullptr) {
          args->put_Cancel(TRUE);
        }
      });
  HRESULT hr = webview->add_NavigationStarting(onNavigation.Get(), &navigationToken_);
  if (FAILED(hr)) return engineError("add_NavigationStarting", hr);
  auto onMessage = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      whileAlive([](WebViewWindow& self, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        self.onWebMessage(args);
      }));
  hr = webview->add_WebMessageReceived(onMessage.Get(), &messageToken_);
  if (FAILED(hr)) {
    webview->remove_NavigationStarting(navigationToken_);
    return engineError("add_WebMessageReceived", hr);
  }
  filtering_ = true;
  listening_ = true;
  // The engine's processes may fail at any time while the program runs: the page is brought back.
  auto onFailure = makeHandler<ICoreWebView2ProcessFailedEventHandler>(
      whileAlive([](WebViewWindow& self, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        self.onProcessFailed(args);
      }));
  if (SUCCEEDED(webview->add_ProcessFailed(onFailure.Get(), &failureToken_))) watching_ = true;
  return {};
}

void WebViewWindow::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  auto kind = ProcessFailedKind::UnknownProcessExited;
  if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
  const auto code = static_cast<std::int32_t>(kind);
  if (kind == ProcessFailedKind::RenderProcessUnresponsive) {
    if (!unresponsiveNoted_) note(processFailureText(code));
    unresponsiveNoted_ = true;
    return;
  }
  const Recovery action = recovery_.failed(code);
  switch (action) {
    case Recovery::Ignore:
      if (!recovery_.lost()) note(processFailureText(code));
      return;
    case Recovery::Reload:
      note(processFailureText(code) + ": ricarico la pagina");
      break;
    case Recovery::Restart:
      note(processFailureText(code) + ": riavvio il browser");
      break;
    case Recovery::GiveUp:
      note(processFailureText(code) + " di nuovo: smetto di riprovare");
      break;
  }
  // Not from within the engine's event: the control may be closed and made anew.
  dispatch(whileAlive([action](WebViewWindow& self) {
    if (action == Recovery::Reload) self.reloadPage();
    if (action == Recovery::Restart) self.restartEngine();
    if (action == Recovery::GiveUp) self.losePage();
  }));
}

void WebViewWindow::reloadPage() {
  // Scripts still awaited: the gate loads the page once they are in place.
  if (page_ && webview_ && gate_.load(*page_)) navigate(*page_);
}

void WebViewWindow::restartEngine() {
  const int generation = ++generation_;
  teardown();
  // The old browser has to be gone before a new one uses the same data folder.
  awaitBrowserExit();
  navigation_ = NavigationGate();
  gate_ = DocumentGate();
  if (createEnvironment_ == nullptr || hwnd_ == nullptr) {
    restartFailed("CreateCoreWebView2Environment", E_UNEXPECTED);
    return;
  }
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      whileAlive([generation](WebViewWindow& self, HRESULT hr, ICoreWebView2Environment* environment) {
        self.onEnvironmentRestarted(generation, hr, environment);
      }));
  const wchar_t* folder = dataFolder_.empty() ? nullptr : dataFolder_.c_str();
  if (const HRESULT hr = createEnvironment_(true, kRuntimeKindInstalled, folder, nullptr, created.Get());
      FAILED(hr)) {
    restartFailed("CreateCoreWebView2Environment", hr);
  }
}

void WebViewWindow::onEnvironmentRestarted(int generation, HRESULT hr,
                                           ICoreWebView2Environment* environment) {
  if (generation != generation_ || hwnd_ == nullptr) return;
  if (FAILED(hr) || environment == nullptr) {
    restartFailed("CreateCoreWebView2Environment", FAILED(hr) ? hr : E_POINTER);
    return;
  }
  ComPtr<ICoreWebView2Environment> held(environment);
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(whileAlive(
      [generation, held](WebViewWindow& self, HRESULT result, ICoreWebView2Controller* controller) {
        self.onControllerRestarted(generation, held, result, controller);
      }));
  if (const HRESULT result = environment->CreateCoreWebView2Controller(hwnd_, created.Get());
      FAILED(result)) {
    restartFailed("CreateCoreWebView2Controller", result);
  }
}

void WebViewWindow::onControllerRestarted(int generation, ComPtr<ICoreWebView2Environment> environment,
                                          HRESULT hr, ICoreWebView2Controller* controller) {
  if (generation != generation_ || hwnd_ == nullptr) {
    if (controller != nullptr) controller->Close();  // a window closed meanwhile, or a newer start
    return;
  }
  if (FAILED(hr) || controller == nullptr) {
    restartFailed("CreateCoreWebView2Controller", FAILED(hr) ? hr : E_POINTER);
    return;
  }
  if (Error attached = attach(std::move(environment), ComPtr<ICoreWebView2Controller>(controller))) {
    controller->Close();
    note(format("browser riavviato ma non utilizzabile: %v", attached));
    restartFailed("attach", E_FAIL);
    return;
  }
  // The new control knows none of the host functions: each one's script again, then the page.
  for (const std::string& name : functions_.names()) {
    gate_.scriptPending();
    auto settled = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        whileAlive([](WebViewWindow& self, HRESULT, LPCWSTR) { self.onScriptSettled(); }));
    if (FAILED(webview_->AddScriptToExecuteOnDocumentCreated(wide(hostFunctionScript(name)).c_str(),
                                                             settled.Get()))) {
      onScriptSettled();
    }
  }
  note("browser riavviato: ricarico la pagina");
  if (page_) setHtml(*page_);
}

void WebViewWindow::restartFailed(const std::string& what, HRESULT hr) {
  note(format("riavvio del browser non riuscito: %v", engineError(what.c_str(), hr)));
  switch (recovery_.restartFailed()) {
    case Recovery::Restart:
      dispatch(whileAlive([](WebViewWindow& self) { self.restartEngine(); }));
      return;
    case Recovery::GiveUp:
      losePage();
      return;
    case Recovery::Ignore:
    case Recovery::Reload:
      return;
  }
}

void WebViewWindow::losePage() {
  teardown();
  note("il browser non si riavvia: la pagina non si può più mostrare");
  if (lost_) lost_();
}

void WebViewWindow::whenPageLost(std::function<void()> lost) {
  lost_ = std::move(lost);
  if (recovery_.lost() && lost_) lost_();
}

void WebViewWindow::note(const std::string& line) const {
  if (note_) note_(line);
}

void WebViewWindow::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (args != nullptr && !navigation_.allow()) args->put_Cancel(TRUE);
}

void WebViewWindow::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (args == nullptr) return;
  // Only our own document may call: the page is loaded from a string, and the engine reports such
  // a document as about:blank. A message from any other document is dropped unanswered.
  LPWSTR source = nullptr;
  const bool ours = SUCCEEDED(args->get_Source(&source)) && source != nullptr &&
                    std::wstring_view(source) == kOwnDocumentSource;
  CoTaskMemFree(source);
  if (!ours) return;
  LPWSTR text = nullptr;
  const HRESULT hr = args->get_WebMessageAsJson(&text);
  std::string message;
  if (SUCCEEDED(hr) && text != nullptr) message = narrow(text);
  CoTaskMemFree(text);
  if (!message.empty()) functions_.receive(message, *this);
}

Error WebViewWindow::bind(const std::string& name, Handler handler) {
  if (Error err = functions_.add(name, std::move(handler))) return err;
  if (!webview_) return {};  // closed before the control was ready: there is no page
  // The page is held back until the script is in place (DocumentGate).
  gate_.scriptPending();
  auto settled = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      whileAlive([](WebViewWindow& self, HRESULT, LPCWSTR) { self.onScriptSettled(); }));
  const HRESULT hr =
      webview_->AddScriptToExecuteOnDocumentCreated(wide(hostFunctionScript(name)).c_str(), settled.Get());
  if (FAILED(hr)) {
    onScriptSettled();
    return engineError("AddScriptToExecuteOnDocumentCreated", hr);
  }
  return {};
}

void WebViewWindow::onScriptSettled() {
  if (auto html = gate_.scriptSettled()) navigate(*html);
}

void WebViewWindow::setHtml(const std::string& html) {
  page_ = html;
  if (auto now = gate_.load(html)) navigate(*now);
}

void WebViewWindow::navigate(const std::string& html) {
  auto text = toWide(html);
  if (!webview_ || !text.ok()) return;
  unresponsiveNoted_ = false;
  navigation_.ownNavigationRequested();
  if (FAILED(webview_->NavigateToString(text.value.c_str()))) navigation_.ownNavigationDropped();
}

void WebViewWindow::eval(const std::string& script) {
  auto text = toWide(script);
  if (!webview_ || !text.ok()) return;
  webview_->ExecuteScript(
      text.value.c_str(),
      makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) {}).Get());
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
  const PageScale scale = pageScale(width, height, pageWidth_, pageHeight_, windowDpi(hwnd_));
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

void WebViewWindow::teardown() {
  if (watching_) webview_->remove_ProcessFailed(failureToken_);
  watching_ = false;
  if (listening_) webview_->remove_WebMessageReceived(messageToken_);
  listening_ = false;
  if (filtering_) webview_->remove_NavigationStarting(navigationToken_);
  filtering_ = false;
  if (controller_) controller_->Close();
  webview_.Reset();
  controller_.Reset();
  scaler_.Reset();
  environment_.Reset();
}

void WebViewWindow::awaitBrowserExit() {
  if (!browserProcess_) return;
  const bool ended = awaitProcessExit(browserProcess_.get(), browserExitWait_);
  browserProcess_.reset();
  if (!ended) {
    note(
        format("il browser (processo %d) non è terminato entro %s dalla chiusura: la sua cartella dati "
               "potrebbe restare",
               browserProcessId_, browserExitWait_));
  }
}

}  // namespace darvia::win
