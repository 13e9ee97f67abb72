#pragma once
// The window behind createWebViewWindow: a top-level window, the WebView2 controller that fills
// its client area, the host functions bound to its page and its dispatch queue. Everything but
// dispatch() runs on the UI thread that created it. The window itself is in webview_window_win.cpp,
// its control and page in webview_page_win.cpp, what it does when the engine fails in
// webview_recovery_win.cpp.
#include <windows.h>

#include <wrl/client.h>

#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/error.h"
#include "core/win_handle.h"
#include "platform/bound_functions.h"
#include "platform/document_gate.h"
#include "platform/engine_recovery.h"
#include "platform/engine_start_win.h"
#include "platform/navigation_gate.h"
#include "platform/webview2_abi_win.h"
#include "platform/webview_host_win.h"
#include "platform/window_dispatcher_win.h"

namespace darvia::win {

using Microsoft::WRL::ComPtr;

// The window class of the program's window, by which a second copy finds the first.
inline constexpr wchar_t kWindowClass[] = L"DarviaWebViewHost";

// This thread's membership of a single-threaded COM apartment, for as long as it lives.
class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ok() const { return SUCCEEDED(hr_); }
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

class WebViewWindow final : public Window {
 public:
  // Makes and shows the window; ok() tells whether that worked.
  explicit WebViewWindow(const WindowOptions& options);
  ~WebViewWindow() override;
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  bool ok() const { return !failure_; }
  // Why the window could not be made: the COM apartment or the window itself, with the system's code.
  const Error& failure() const { return failure_; }
  HWND hwnd() const { return hwnd_; }

  // Starts the engine in this window (platform/engine_start_win.h) and takes its control
  // (attach): `ready` gets the outcome once, from the thread's messages or, when the engine refuses
  // at once, from within this call; not at all when the window is gone first. When the browser
  // process has gone, the engine is looked up again and started anew (see EngineRecovery): an
  // Evergreen update may have removed the version loaded first. `retry`: failures that may pass are
  // tried again within the wait (a restart is one attempt of EngineRecovery's instead).
  void startEngine(webview2::CreateWebViewEnvironmentFn createEnvironment, std::function<void(Error)> ready,
                   bool retry = true);

  void dispatch(std::function<void()> task) override { dispatcher_.dispatch(std::move(task)); }
  void eval(const std::string& script) override;
  void terminate() override { PostQuitMessage(0); }
  void destroy() override;
  void setHtml(const std::string& html) override;
  void setSize(int width, int height, SizeHint hint) override;
  void run() override;
  void* nativeHandle() override { return hwnd_; }
  Error bind(const std::string& name, Handler handler) override;
  void whenPageLost(std::function<void()> lost) override;
  void whenTextScaleChanged(std::function<void()> changed) override {
    textScaleChanged_ = std::move(changed);
  }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  // A handler function for the engine, which may keep it after this window is gone: it calls
  // f(*this, arguments...) only while the window lives.
  template <class F>
  auto whileAlive(F f) {
    return [life = std::weak_ptr<WebViewWindow*>(alive_), f](auto... args) {
      if (auto self = life.lock()) f(**self, args...);
    };
  }

  // Takes the ready controller: applies the options' settings, listens to the page's messages and
  // to its processes' failures, and fits the control to the client area.
  Error attach(ComPtr<webview2::ICoreWebView2Environment> environment,
               ComPtr<webview2::ICoreWebView2Controller> controller);
  Error listen(webview2::ICoreWebView2* webview);
  void onNavigationStarting(webview2::ICoreWebView2NavigationStartingEventArgs* args);
  void onWebMessage(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void onScriptSettled();
  void onProcessFailed(webview2::ICoreWebView2ProcessFailedEventArgs* args);
  // The renderer is gone: the same page again, in the same control.
  void reloadPage();
  // The browser is gone: the old one closed and waited for, then after the recovery's pause
  // (WM_TIMER kRestartTimer) a new environment and control, the host functions' scripts, the page.
  void scheduleRestart();
  void restartEngine();
  static constexpr UINT_PTR kRestartTimer = 1;
  void onEngineRestarted(const Error& failure);
  void restartFailed(const Error& failure);
  // Hands one bound function's script to the control; the page waits for it (DocumentGate).
  Error addFunctionScript(const std::string& name);
  // Gives the engine up: the page is lost for good.
  void losePage();
  void note(const std::string& line) const;
  void navigate(const std::string& html);
  // Fits the control to the client area, with the scale and zoom that give the page its own size.
  void fitController();
  void onDpiChanged(const RECT& suggested);
  // A setting changed: when it is the text size, the page is scaled anew and the owner told.
  void onSettingChanged();
  void teardown();
  // Takes the watch for the end of every process of the environment's browser (BrowserProcessExited),
  // on engines that report it.
  void watchBrowserExit(BrowserExitWatch watch);
  // Once the control has closed: waits until the browser has let go of its data folder, at most
  // browserExitWait_ (the browser's own process where the engine does not report the end).
  void awaitBrowserExit();

  ComApartment apartment_;  // first member: released last, after every COM pointer below
  HWND hwnd_ = nullptr;
  Error failure_;
  bool debug_;
  bool autoFocus_;
  ComPtr<webview2::ICoreWebView2Environment> environment_;
  ComPtr<webview2::ICoreWebView2Controller> controller_;
  ComPtr<webview2::ICoreWebView2Controller4> scaler_;  // null on engines without a settable scale
  int pageWidth_;
  int pageHeight_;
  double textScale_ = 1.0;  // the user's text size, as last read
  std::function<void()> textScaleChanged_;
  ComPtr<webview2::ICoreWebView2> webview_;
  EventRegistrationToken messageToken_{};
  bool listening_ = false;
  EventRegistrationToken navigationToken_{};
  bool filtering_ = false;
  EventRegistrationToken failureToken_{};
  bool watching_ = false;
  std::wstring dataFolder_;
  std::optional<std::string> page_;  // the page last loaded, to load again after a failure
  EngineRecovery recovery_{systemClock()};
  bool unresponsiveNoted_ = false;  // for the page now loaded
  bool droppedNoted_ = false;       // a page message from another document, once
  std::function<void()> lost_;
  NavigationGate navigation_;
  BrowserExitWatch exit_;
  Handle browserProcess_;  // waited on, once the control has closed
  DWORD browserProcessId_ = 0;
  std::chrono::milliseconds browserExitWait_;
  std::chrono::milliseconds engineStartWait_;
  std::function<void(const std::string&)> note_;
  BoundFunctions functions_;
  DocumentGate gate_;
  WindowDispatcher dispatcher_;
  std::shared_ptr<WebViewWindow*> alive_ = std::make_shared<WebViewWindow*>(this);
};

}  // namespace darvia::win
