#include "platform/engine_start_win.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/format.h"
#include "core/win_error.h"
#include "platform/com_handler_win.h"
#include "platform/engine_trouble.h"

namespace darvia::win {

namespace {

using namespace webview2;
using Microsoft::WRL::ComPtr;

// One start: the answer goes out once, the failure when the wait is over first.
struct PendingStart {
  HWND parent = nullptr;
  EngineStarted started;
  bool answered = false;
  const char* awaited = "CreateCoreWebView2Environment";  // the call whose completion is awaited
  std::chrono::milliseconds wait{};
  UINT_PTR timer = 0;

  void answer(Result<StartedEngine> outcome);
};

// The starts being waited for, by their thread timer (UI thread only).
std::map<UINT_PTR, std::weak_ptr<PendingStart>>& waiting() {
  static auto* starts = new std::map<UINT_PTR, std::weak_ptr<PendingStart>>();
  return *starts;
}

void PendingStart::answer(Result<StartedEngine> outcome) {
  if (answered) return;
  answered = true;
  if (timer != 0) {
    KillTimer(nullptr, timer);
    waiting().erase(timer);
    timer = 0;
  }
  EngineStarted to = std::move(started);
  started = nullptr;
  if (to) to(std::move(outcome));
}

void CALLBACK waitOver(HWND, UINT, UINT_PTR timer, DWORD) {
  const auto found = waiting().find(timer);
  if (found == waiting().end()) {
    KillTimer(nullptr, timer);
    return;
  }
  if (const auto start = found->second.lock()) {
    start->answer(errorf("%s senza risposta dopo %s: %w", start->awaited, start->wait,
                         Error::windows(kEngineNoAnswer, windowsErrorText(kEngineNoAnswer))));
  } else {
    KillTimer(nullptr, timer);
    waiting().erase(found);
  }
}

void controllerCreated(const std::shared_ptr<PendingStart>& start,
                       const ComPtr<ICoreWebView2Environment>& environment, HRESULT hr,
                       ICoreWebView2Controller* controller) {
  if (start->answered) {
    if (controller != nullptr) controller->Close();
    return;
  }
  if (FAILED(hr) || controller == nullptr) {
    start->answer(engineError("CreateCoreWebView2Controller", FAILED(hr) ? hr : E_POINTER));
    return;
  }
  start->answer(StartedEngine{environment, ComPtr<ICoreWebView2Controller>(controller)});
}

void environmentCreated(const std::shared_ptr<PendingStart>& start, HRESULT hr,
                        ICoreWebView2Environment* environment) {
  if (start->answered) return;
  if (FAILED(hr) || environment == nullptr) {
    start->answer(engineError("CreateCoreWebView2Environment", FAILED(hr) ? hr : E_POINTER));
    return;
  }
  ComPtr<ICoreWebView2Environment> held(environment);
  start->awaited = "CreateCoreWebView2Controller";
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [start, held](HRESULT result, ICoreWebView2Controller* controller) {
        controllerCreated(start, held, result, controller);
      });
  if (const HRESULT result = held->CreateCoreWebView2Controller(start->parent, created.Get());
      FAILED(result)) {
    start->answer(engineError("CreateCoreWebView2Controller", result));
  }
}

}  // namespace

Error engineError(const char* what, HRESULT hr) {
  return errorf("%s non riuscito: %w", what, windowsError(static_cast<std::uint32_t>(hr)));
}

void startEngine(CreateWebViewEnvironmentFn createEnvironment, const std::wstring& dataFolder, HWND parent,
                 std::chrono::milliseconds wait, EngineStarted started) {
  auto start = std::make_shared<PendingStart>();
  start->parent = parent;
  start->started = std::move(started);
  start->wait = wait;
  if (createEnvironment == nullptr || parent == nullptr) {
    start->answer(engineError("CreateCoreWebView2Environment", E_UNEXPECTED));
    return;
  }
  // An engine that never answers (it happens to elevated hosts) does not keep the program waiting.
  start->timer = SetTimer(nullptr, 0, static_cast<UINT>(wait.count()), &waitOver);
  if (start->timer != 0) waiting()[start->timer] = start;
  auto created = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [start](HRESULT hr, ICoreWebView2Environment* environment) {
        environmentCreated(start, hr, environment);
      });
  const wchar_t* folder = dataFolder.empty() ? nullptr : dataFolder.c_str();
  if (const HRESULT hr = createEnvironment(true, kRuntimeKindInstalled, folder, nullptr, created.Get());
      FAILED(hr)) {
    start->answer(engineError("CreateCoreWebView2Environment", hr));
  }
}

}  // namespace darvia::win
