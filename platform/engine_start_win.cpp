#include "platform/engine_start_win.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/format.h"
#include "core/number_text.h"
#include "core/win_error.h"
#include "platform/com_handler_win.h"
#include "platform/engine_attempts.h"
#include "platform/engine_trouble.h"

namespace darvia::win {

namespace {

using namespace webview2;
using Microsoft::WRL::ComPtr;

// One start: the answer goes out once, the failure when the wait is over first. A failure that may
// pass is tried again after a pause (EngineStartAttempts), within the same wait.
struct PendingStart {
  PendingStart(std::chrono::milliseconds limit, bool retry)
      : wait(limit), attempts(systemClock(), retry ? limit : std::chrono::milliseconds(0)) {}

  CreateWebViewEnvironmentFn createEnvironment = nullptr;
  std::wstring dataFolder;
  HWND parent = nullptr;
  EngineStarted started;
  std::function<void(const std::string&)> note;
  bool answered = false;
  const char* awaited = "CreateCoreWebView2Environment";  // the call whose completion is awaited
  std::chrono::milliseconds wait;
  UINT_PTR timer = 0;  // the end of the wait
  UINT_PTR retry = 0;  // the next attempt
  EngineStartAttempts attempts;
  ComPtr<ICoreWebView2Environment> environment;  // once it has arrived: its browser runs
  BrowserExitWatch exit;

  void answer(Result<StartedEngine> outcome);
};

// The starts with a timer running, with the timer (UI thread only); an answered start has none.
using Timed = std::vector<std::pair<UINT_PTR, std::shared_ptr<PendingStart>>>;
Timed& timed() {
  static auto* starts = new Timed();
  return *starts;
}

// The start of a timer, which is ended.
std::shared_ptr<PendingStart> takeTimed(UINT_PTR timer) {
  KillTimer(nullptr, timer);
  Timed& all = timed();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->first != timer) continue;
    auto start = std::move(it->second);
    all.erase(it);
    return start;
  }
  return nullptr;
}

void stopTimer(UINT_PTR& timer) {
  if (timer != 0) takeTimed(timer);
  timer = 0;
}

void CALLBACK timerDue(HWND, UINT, UINT_PTR timer, DWORD);

bool startTimer(const std::shared_ptr<PendingStart>& start, UINT_PTR& timer,
                std::chrono::milliseconds after) {
  timer = SetTimer(nullptr, 0, static_cast<UINT>(after.count()), &timerDue);
  if (timer != 0) timed().emplace_back(timer, start);
  return timer != 0;
}

void PendingStart::answer(Result<StartedEngine> outcome) {
  if (answered) return;
  answered = true;
  stopTimer(timer);
  stopTimer(retry);
  // A start that fails after its environment arrived hands on its exit watch: its browser runs,
  // and is waited for like any other.
  outcome.value.exit = std::move(exit);
  environment.Reset();
  EngineStarted to = std::move(started);
  started = nullptr;
  if (to) to(std::move(outcome));
}

void attempt(const std::shared_ptr<PendingStart>& start);

void CALLBACK timerDue(HWND, UINT, UINT_PTR timer, DWORD) {
  const std::shared_ptr<PendingStart> start = takeTimed(timer);
  if (!start) return;
  if (timer == start->retry) {
    start->retry = 0;
    attempt(start);
    return;
  }
  start->timer = 0;
  start->answer(errorf("%s senza risposta dopo %s: %w", start->awaited, start->wait,
                       Error::windows(kEngineNoAnswer, windowsErrorText(kEngineNoAnswer))));
}

// A call of the start failed: tried again after a pause while that may help, else the answer.
void failed(const std::shared_ptr<PendingStart>& start, const char* what, HRESULT hr) {
  if (start->answered) return;
  Error failure = engineError(what, hr);
  const auto pause = start->attempts.retryAfter(static_cast<std::uint32_t>(hr));
  if (!pause || !startTimer(start, start->retry, *pause)) {
    start->answer(std::move(failure));
    return;
  }
  const std::string code = "0x" + hexPadded(static_cast<std::uint32_t>(hr), 8, true);
  if (start->note) start->note(format("%v (codice %s): nuovo tentativo fra %s", failure, code, *pause));
}

void controllerCreated(const std::shared_ptr<PendingStart>& start, HRESULT hr,
                       ICoreWebView2Controller* controller) {
  if (start->answered) {
    if (controller != nullptr) controller->Close();
    return;
  }
  if (FAILED(hr) || controller == nullptr) {
    failed(start, "CreateCoreWebView2Controller", FAILED(hr) ? hr : E_POINTER);
    return;
  }
  start->answer(StartedEngine{start->environment, ComPtr<ICoreWebView2Controller>(controller), {}});
}

void createController(const std::shared_ptr<PendingStart>& start) {
  start->awaited = "CreateCoreWebView2Controller";
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [start](HRESULT result, ICoreWebView2Controller* controller) {
        controllerCreated(start, result, controller);
      });
  if (const HRESULT result = start->environment->CreateCoreWebView2Controller(start->parent, created.Get());
      FAILED(result)) {
    failed(start, "CreateCoreWebView2Controller", result);
  }
}

void environmentCreated(const std::shared_ptr<PendingStart>& start, HRESULT hr,
                        ICoreWebView2Environment* environment) {
  if (start->answered) return;
  if (FAILED(hr) || environment == nullptr) {
    failed(start, "CreateCoreWebView2Environment", FAILED(hr) ? hr : E_POINTER);
    return;
  }
  start->environment = environment;
  start->exit = watchBrowserExit(environment);
  createController(start);
}

// The next call of the start: the control when the environment is there, else the environment.
void attempt(const std::shared_ptr<PendingStart>& start) {
  if (start->environment) {
    createController(start);
    return;
  }
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [start](HRESULT hr, ICoreWebView2Environment* environment) {
        environmentCreated(start, hr, environment);
      });
  const wchar_t* folder = start->dataFolder.empty() ? nullptr : start->dataFolder.c_str();
  if (const HRESULT hr =
          start->createEnvironment(true, kRuntimeKindInstalled, folder, nullptr, created.Get());
      FAILED(hr)) {
    failed(start, "CreateCoreWebView2Environment", hr);
  }
}

}  // namespace

BrowserExitWatch watchBrowserExit(ICoreWebView2Environment* environment) {
  BrowserExitWatch watch;
  ComPtr<ICoreWebView2Environment5> environment5;
  if (FAILED(environment->QueryInterface(IID_ICoreWebView2Environment5,
                                         reinterpret_cast<void**>(environment5.ReleaseAndGetAddressOf()))) ||
      !environment5) {
    return watch;  // an engine before 1.0.992.28: only the browser's own process can be waited for
  }
  auto gone = std::make_shared<bool>(false);
  auto exited = makeHandler<ICoreWebView2BrowserProcessExitedEventHandler>(
      [gone](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) { *gone = true; });
  if (FAILED(environment5->add_BrowserProcessExited(exited.Get(), &watch.token))) return watch;
  watch.environment = std::move(environment5);
  watch.gone = std::move(gone);
  return watch;
}

Error engineError(const char* what, HRESULT hr) {
  return errorf("%s non riuscito: %w", what, windowsError(static_cast<std::uint32_t>(hr)));
}

void startEngine(CreateWebViewEnvironmentFn createEnvironment, const std::wstring& dataFolder, HWND parent,
                 std::chrono::milliseconds wait, bool retry, std::function<void(const std::string&)> note,
                 EngineStarted started) {
  auto start = std::make_shared<PendingStart>(wait, retry);
  start->createEnvironment = createEnvironment;
  start->dataFolder = dataFolder;
  start->parent = parent;
  start->started = std::move(started);
  start->note = std::move(note);
  if (createEnvironment == nullptr || parent == nullptr) {
    start->answer(engineError("CreateCoreWebView2Environment", E_UNEXPECTED));
    return;
  }
  // An engine that never answers (it happens to elevated hosts) does not keep the program waiting.
  startTimer(start, start->timer, wait);
  attempt(start);
}

}  // namespace darvia::win
