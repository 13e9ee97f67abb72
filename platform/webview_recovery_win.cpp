// The window when one of the engine's processes fails (platform/engine_recovery.h): the page
// loaded again, the engine started anew, or the page given up; and the wait for the browser's
// process once its control has closed.
#include <memory>

#include "core/format.h"
#include "platform/com_handler_win.h"
#include "platform/process_exit_win.h"
#include "platform/webview2_loader_win.h"
#include "platform/webview_window_win.h"

namespace darvia::win {

using namespace webview2;

void WebViewWindow::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  auto kind = ProcessFailedKind::UnknownProcessExited;
  if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
  const auto code = static_cast<std::int32_t>(kind);
  const bool unresponsive = kind == ProcessFailedKind::RenderProcessUnresponsive;
  const Recovery action = recovery_.failed(code);
  switch (action) {
    case Recovery::Ignore:
      // A renderer that does not answer is reported every few seconds: noted once per page.
      if (!recovery_.lost() && !(unresponsive && unresponsiveNoted_)) note(processFailureText(code));
      unresponsiveNoted_ = unresponsiveNoted_ || unresponsive;
      return;
    case Recovery::Reload:
      note(processFailureText(code) + (unresponsive ? " da troppo tempo" : "") + ": ricarico la pagina");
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
    if (action == Recovery::Restart) self.scheduleRestart();
    if (action == Recovery::GiveUp) self.losePage();
  }));
}

void WebViewWindow::reloadPage() {
  // Scripts still awaited: the gate loads the page once they are in place.
  if (page_ && webview_ && gate_.load(*page_)) navigate(*page_);
}

void WebViewWindow::scheduleRestart() {
  teardown();
  // The old browser has to be gone before a new one uses the same data folder.
  awaitBrowserExit();
  // Attempts apart: what made the browser fail may take a moment to pass.
  if (hwnd_ == nullptr ||
      SetTimer(hwnd_, kRestartTimer, static_cast<UINT>(recovery_.restartPause().count()), nullptr) == 0) {
    restartEngine();
  }
}

void WebViewWindow::restartEngine() {
  navigation_ = NavigationGate();
  gate_ = DocumentGate();
  // Looked up anew: an update may have replaced the runtime loaded at start-up.
  const auto engine = loadWebView2Engine();
  if (engine.err || engine.value == nullptr) {
    restartFailed(
        engine.err
            ? engine.err
            : Error::windows(0x80070002,
                             "nessun componente Microsoft Edge WebView2 installato per tutto il computer"));
    return;
  }
  startEngine(engine.value,
              whileAlive([](WebViewWindow& self, const Error& failure) { self.onEngineRestarted(failure); }),
              false);
}

void WebViewWindow::onEngineRestarted(const Error& failure) {
  if (failure) {
    restartFailed(failure);
    return;
  }
  // The new control knows none of the host functions: each one's script again, then the page.
  for (const std::string& name : functions_.names()) (void)addFunctionScript(name);
  note("browser riavviato: ricarico la pagina");
  if (page_) setHtml(*page_);
}

void WebViewWindow::restartFailed(const Error& failure) {
  note(format("riavvio del browser non riuscito: %v", failure));
  switch (recovery_.restartFailed(windowsCodeOf(failure).value_or(0))) {
    case Recovery::Restart:
      dispatch(whileAlive([](WebViewWindow& self) { self.scheduleRestart(); }));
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

void WebViewWindow::watchBrowserExit(BrowserExitWatch watch) {
  // A new environment: the old one's browser has been waited for already.
  if (exit_.environment) exit_.environment->remove_BrowserProcessExited(exit_.token);
  exit_ = std::move(watch);
}

void WebViewWindow::awaitBrowserExit() {
  if (!browserProcess_ && !exit_.environment) return;
  bool ended = false;
  if (exit_.environment) {
    // The browser's children (renderers, the GPU process) may hold files in the data folder after
    // the browser itself has gone: the engine tells when the last one has, and the folder is free.
    const auto gone = exit_.gone;
    ended = awaitWithMessages(
        nullptr, [gone] { return *gone; }, browserExitWait_);
    watchBrowserExit({});
  } else {
    ended = awaitProcessExit(browserProcess_.get(), browserExitWait_);
  }
  browserProcess_.reset();
  if (!ended) {
    note(
        format("il browser (processo %d) non è terminato entro %s dalla chiusura: la sua cartella dati "
               "potrebbe restare",
               browserProcessId_, browserExitWait_));
  }
}

}  // namespace darvia::win
