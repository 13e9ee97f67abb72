#pragma once
// Starting the WebView2 engine for a window: an environment on the browser's data folder, then a
// control in the window. The same steps serve the start-up and every start anew after the
// engine's browser process has gone.
#include <windows.h>

#include <wrl/client.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/error.h"
#include "platform/webview2_abi_win.h"

namespace darvia::win {

struct StartedEngine {
  Microsoft::WRL::ComPtr<webview2::ICoreWebView2Environment> environment;
  Microsoft::WRL::ComPtr<webview2::ICoreWebView2Controller> controller;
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
// `started` has had its answer is closed.
void startEngine(webview2::CreateWebViewEnvironmentFn createEnvironment, const std::wstring& dataFolder,
                 HWND parent, std::chrono::milliseconds wait, EngineStarted started);

}  // namespace darvia::win
