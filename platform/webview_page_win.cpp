// The window's control and page: the settings and listeners of a new control, the host functions'
// scripts, the page's messages and navigations, loading the page and running scripts in it.
#include <string_view>

#include "core/format.h"
#include "core/wide_win.h"
#include "platform/call_protocol.h"
#include "platform/com_handler_win.h"
#include "platform/engine_start_win.h"
#include "platform/process_exit_win.h"
#include "platform/webview_window_win.h"

namespace darvia::win {

namespace {

using namespace webview2;

// What the engine reports as the source of a document loaded with NavigateToString.
constexpr std::wstring_view kOwnDocumentSource = L"about:blank";

}  // namespace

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
  // The browser's processes keep files in the data folder until they have exited: the end waits.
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

void WebViewWindow::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (args != nullptr && !navigation_.allow()) args->put_Cancel(TRUE);
}

void WebViewWindow::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (args == nullptr) return;
  // Only our own document may call: the page is loaded from a string, and the engine reports such
  // a document as about:blank. A message from any other document is dropped unanswered.
  LPWSTR source = nullptr;
  const bool known = SUCCEEDED(args->get_Source(&source)) && source != nullptr;
  const std::wstring from = known ? source : L"";
  CoTaskMemFree(source);
  if (from != kOwnDocumentSource) {
    // Once in the log: an engine that names our document differently would leave a dead page.
    if (!droppedNoted_)
      note(format("messaggio della pagina ignorato: viene da \"%s\", non da %s", narrow(from),
                  narrow(std::wstring(kOwnDocumentSource))));
    droppedNoted_ = true;
    return;
  }
  LPWSTR text = nullptr;
  const HRESULT hr = args->get_WebMessageAsJson(&text);
  std::string message;
  if (SUCCEEDED(hr) && text != nullptr) message = narrow(text);
  CoTaskMemFree(text);
  // Not within the engine's event: a host function may take a while (the clipboard, a message box),
  // and the engine waits for its event to return. Queued, it also runs behind the tasks before it.
  if (!message.empty())
    dispatch(whileAlive([message](WebViewWindow& self) { self.functions_.receive(message, self); }));
}

Error WebViewWindow::bind(const std::string& name, Handler handler) {
  if (Error err = functions_.add(name, std::move(handler))) return err;
  if (!webview_) return {};  // closed before the control was ready: there is no page
  return addFunctionScript(name);
}

Error WebViewWindow::addFunctionScript(const std::string& name) {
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
  recovery_.pageLoaded();
  navigation_.ownNavigationRequested();
  if (const HRESULT hr = webview_->NavigateToString(text.value.c_str()); FAILED(hr)) {
    navigation_.ownNavigationDropped();
    note(format("%v: la pagina (%d byte) non si carica", engineError("NavigateToString", hr), html.size()));
  }
}

void WebViewWindow::eval(const std::string& script) {
  auto text = toWide(script);
  if (!webview_ || !text.ok()) return;
  webview_->ExecuteScript(
      text.value.c_str(),
      makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) {}).Get());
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

}  // namespace darvia::win
