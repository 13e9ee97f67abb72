#include "platform/webview_host_win.h"

#include <functional>
#include <memory>

#include "core/format.h"
#include "core/win_error.h"
#include "platform/com_handler_win.h"
#include "platform/webview2_loader_win.h"
#include "platform/webview_window_win.h"

namespace darvia {

namespace {

using namespace webview2;
using win::ComPtr;
using win::makeHandler;

// What the engine reports while it starts. Shared with the completion handlers, which the engine
// may call, or release, after createWebViewWindow has given up waiting.
struct EngineStart {
  bool environmentDone = false;
  HRESULT environmentResult = E_PENDING;
  ComPtr<ICoreWebView2Environment> environment;
  bool controllerDone = false;
  HRESULT controllerResult = E_PENDING;
  ComPtr<ICoreWebView2Controller> controller;
};

// Runs the thread's messages (the engine's completions arrive through them) until done(). False
// when the loop was told to quit first, that is the window was closed: the quit is posted again
// for run().
bool pumpUntil(const std::function<bool()>& done) {
  MSG msg;
  while (!done()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (got == -1) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// The engine, once found, failed while starting (at once or later): nothing to fall back on.
Error engineFailed(const char* what, HRESULT hr) {
  return errorf("%s non riuscito: %w", what, windowsError(static_cast<std::uint32_t>(hr)));
}

enum class Started { Ready, Closed, EngineFailed };

Started startEngine(win::WebViewWindow& window, CreateWebViewEnvironmentFn createEnvironment,
                    const WindowOptions& options, Error& failure) {
  auto start = std::make_shared<EngineStart>();
  auto environmentCreated = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [start](HRESULT hr, ICoreWebView2Environment* environment) {
        start->environmentResult = hr;
        start->environment = environment;
        start->environmentDone = true;
      });
  const wchar_t* dataFolder = options.dataFolder.empty() ? nullptr : options.dataFolder.c_str();
  if (const HRESULT hr =
          createEnvironment(true, kRuntimeKindInstalled, dataFolder, nullptr, environmentCreated.Get());
      FAILED(hr)) {
    failure = engineFailed("CreateCoreWebView2Environment", hr);
    return Started::EngineFailed;
  }
  if (!pumpUntil([&] { return start->environmentDone; })) return Started::Closed;
  if (FAILED(start->environmentResult) || !start->environment) {
    failure = engineFailed("CreateCoreWebView2Environment",
                           FAILED(start->environmentResult) ? start->environmentResult : E_POINTER);
    return Started::EngineFailed;
  }

  auto controllerCreated = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [start](HRESULT hr, ICoreWebView2Controller* controller) {
        start->controllerResult = hr;
        start->controller = controller;
        start->controllerDone = true;
      });
  if (const HRESULT hr =
          start->environment->CreateCoreWebView2Controller(window.hwnd(), controllerCreated.Get());
      FAILED(hr)) {
    failure = engineFailed("CreateCoreWebView2Controller", hr);
    return Started::EngineFailed;
  }
  if (!pumpUntil([&] { return start->controllerDone; })) return Started::Closed;
  if (FAILED(start->controllerResult) || !start->controller) {
    failure = engineFailed("CreateCoreWebView2Controller",
                           FAILED(start->controllerResult) ? start->controllerResult : E_POINTER);
    return Started::EngineFailed;
  }
  if (Error attached = window.attach(start->environment, start->controller)) {
    failure = attached;
    return Started::EngineFailed;
  }
  return Started::Ready;
}

}  // namespace

Result<std::unique_ptr<Window>> createWebViewWindow(const WindowOptions& options) {
  const auto engine = win::loadWebView2Engine();
  if (engine.err) return engine.err;  // a runtime this host cannot start
  const auto createEnvironment = engine.value;
  if (createEnvironment == nullptr) return std::unique_ptr<Window>();
  auto window = std::make_unique<win::WebViewWindow>(options);
  if (!window->ok()) return std::unique_ptr<Window>();
  window->setEngine(createEnvironment);
  Error failure;
  switch (startEngine(*window, createEnvironment, options, failure)) {
    case Started::EngineFailed:
      return failure;  // the window goes with it
    case Started::Ready:
    case Started::Closed:
      break;
  }
  return std::unique_ptr<Window>(std::move(window));
}

}  // namespace darvia
