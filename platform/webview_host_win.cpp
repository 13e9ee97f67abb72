#include "platform/webview_host_win.h"

#include <functional>
#include <memory>
#include <optional>

#include "platform/webview2_loader_win.h"
#include "platform/webview_window_win.h"

namespace darvia {

namespace {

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

}  // namespace

Result<std::unique_ptr<Window>> createWebViewWindow(const WindowOptions& options) {
  const auto engine = win::loadWebView2Engine();
  if (engine.err) return engine.err;  // a runtime this host cannot start
  if (engine.value == nullptr) return std::unique_ptr<Window>();
  auto window = std::make_unique<win::WebViewWindow>(options);
  if (!window->ok()) return window->failure();  // no COM or no window: no missing runtime
  // Shared with the engine's completion, which may come after the window was closed.
  auto outcome = std::make_shared<std::optional<Error>>();
  window->startEngine(engine.value, [outcome](Error failure) { *outcome = std::move(failure); });
  if (pumpUntil([&] { return outcome->has_value(); }) && **outcome) {
    return **outcome;  // the window goes with it
  }
  return std::unique_ptr<Window>(std::move(window));
}

}  // namespace darvia
