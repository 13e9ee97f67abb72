#pragma once
// Starting the WebView2 engine for a window: an environment on the browser's data folder, then a
// control in the window. The same steps serve the start-up and every start anew after the
// engine's browser process has gone.
#include <windows.h>

#include <wrl/client.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/error.h"
#include "platform/webview2_abi_win.h"

namespace darvia::win {

// The end of every process of an environment's browser (BrowserProcessExited: the data folder is
// free then), on engines that report it (from 1.0.992.28): `gone` is set when it comes.
struct BrowserExitWatch {
  Microsoft::WRL::ComPtr<webview2::ICoreWebView2Environment5> environment;  // null: not reported
  EventRegistrationToken token{};
  std::shared_ptr<bool> gone;
};
BrowserExitWatch watchBrowserExit(webview2::ICoreWebView2Environment* environment);

struct StartedEngine {
  Microsoft::WRL::ComPtr<webview2::ICoreWebView2Environment> environment;
  Microsoft::WRL::ComPtr<webview2::ICoreWebView2Controller> controller;
  BrowserExitWatch exit;  // watched from the environment's arrival on, so no end is missed
};

using EngineStarted = std::function<void(Result<StartedEngine>)>;

// The failure of one of the engine's calls: "<what> non riuscito: <the system's text>", with the
// engine's HRESULT as its Windows code.
Error engineError(const char* what, HRESULT hr);

// Asks the engine for an environment on `dataFolder` (empty: the engine's own place), then for a
// control whose parent is `parent`. `started` gets both, or the first failure, exactly once: from
// within this call when the engine refuses at once, otherwise later through the thread's messages.
// An engine that has not completed both within `wait` fails the start with kEngineNoAnswer
// (platform/engine_trouble.h), naming the call it did not answer; a control that arrives after
// `started` has had its answer is closed. With `retry`, a call that fails for a reason that may
// pass (EngineStartAttempts) is made again after a pause within the same wait, each retry told to
// `note` (may be empty). A start that fails after the environment arrived gives its exit watch with
// the failure, so that its browser can be waited for.
void startEngine(webview2::CreateWebViewEnvironmentFn createEnvironment, const std::wstring& dataFolder,
                 HWND parent, std::chrono::milliseconds wait, bool retry,
                 std::function<void(const std::string&)> note, EngineStarted started);

}  // namespace darvia::win
