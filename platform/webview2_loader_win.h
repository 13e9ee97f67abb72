#pragma once
// Finding and loading the WebView2 engine. This program runs elevated, so the engine is loaded
// only from a per-machine Evergreen runtime: its version as EdgeUpdate records it under HKLM, its
// folder under Program Files (x86), its DLL loaded by full path. Per-user runtimes (HKCU, a folder
// under the user's profile that an unelevated process can write) and any copy next to the program,
// in the current folder or on the search path are never used.
#include <string>

#include "core/error.h"

#include "platform/webview2_abi_win.h"

namespace darvia::win {

// The full path of the engine DLL of the newest usable per-machine runtime, or empty.
std::wstring findWebView2Engine();

// The engine's entry point, the DLL loaded (and kept loaded for the life of the process); null
// when no per-machine runtime is installed or it cannot be loaded. Two errors instead
// (platform/engine_trouble.h): only a per-user runtime is there (kRuntimeForUserOnly, with what to
// do: install it for the computer, elevated); the runtime's DLL lacks the entry point
// (kEngineIncompatible: the export is not part of WebView2's documented interface, and a runtime
// of another make, or a later one, may not have it; updating cannot help), naming the export.
Result<webview2::CreateWebViewEnvironmentFn> loadWebView2Engine();

}  // namespace darvia::win
