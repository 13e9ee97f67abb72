// The window when one of the engine's processes fails (platform/engine_recovery.h): the page
// loaded again, the engine started anew, or the page given up; and the wait for the browser's
// process once its control has closed.
#include <memory>

#include "core/format.h"
#include "platform/com_handler_win.h"
#include "platform/process_exit_win.h"
#include "platform/webview_window_win.h"

namespace darvia::win {

using namespace webview2;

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
  teardown();
  // The old browser has to be gone before a new one uses the same data folder.
  awaitBrowserExit();
  navigation_ = NavigationGate();
  gate_ = DocumentGate();
  startEngine(createEnvironment_,
              whileAlive([](WebViewWindow& self, const Error& failure) { self.onEngineRestarted(failure); }));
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

void WebViewWindow::watchBrowserExit(ICoreWebView2Environment* environment) {
  // A new environment: the old one's browser has been waited for already.
  if (exitWatch_) exitWatch_->remove_BrowserProcessExited(exitToken_);
  exitWatch_.Reset();
  browserGone_.reset();
  ComPtr<ICoreWebView2Environment5> environment5;
  if (environment == nullptr ||
      FAILED(environment->QueryInterface(IID_ICoreWebView2Environment5,
                                         reinterpret_cast<void**>(environment5.ReleaseAndGetAddressOf()))) ||
      !environment5) {
    return;  // an engine before 1.0.992.28: only the browser's own process can be waited for
  }
  // Not through the window's liveness token: the destructor waits for this too.
  auto gone = std::make_shared<bool>(false);
  auto exited = makeHandler<ICoreWebView2BrowserProcessExitedEventHandler>(
      [gone](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) { *gone = true; });
  if (FAILED(environment5->add_BrowserProcessExited(exited.Get(), &exitToken_))) return;
  exitWatch_ = std::move(environment5);
  browserGone_ = std::move(gone);
}

void WebViewWindow::awaitBrowserExit() {
  if (!browserProcess_ && !exitWatch_) return;
  bool ended = false;
  if (exitWatch_) {
    // The browser's children (renderers, the GPU process) may hold files in the data folder after
    // the browser itself has gone: the engine tells when the last one has, and the folder is free.
    const auto gone = browserGone_;
    ended = awaitWithMessages(
        nullptr, [gone] { return *gone; }, browserExitWait_);
    exitWatch_->remove_BrowserProcessExited(exitToken_);
    exitWatch_.Reset();
    browserGone_.reset();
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
