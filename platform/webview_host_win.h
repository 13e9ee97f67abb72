#pragma once
// The WebView2 window host: creates the program's one window, whose client area is a WebView2
// control, as a Window (platform/window.h). Runs on the UI thread, which it makes a
// single-threaded COM apartment.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/error.h"
#include "platform/window.h"

namespace darvia {

struct WindowOptions {
  std::wstring dataFolder;  // the engine's profile folder; empty: the engine's default
  bool debug = false;       // false: no developer tools, no default context menu
  bool autoFocus = true;    // the page takes the keyboard focus whenever the window is activated
  std::wstring title;
  int width = 540, height = 640;  // client area at creation
  // The size in CSS pixels the page is laid out for: the control's zoom gives the page exactly
  // this size in whatever client area the window has, at any DPI and text size (0: the engine's
  // own zoom, the page gets the client area at the engine's scale).
  int pageWidth = 540, pageHeight = 640;
  int iconResource = 2;  // large and small window icon, from the executable's resources
  bool centered = true;  // on the screen
  // When the loop has ended, how long to wait for the browser's process to exit (it holds files in
  // the data folder until then) before the program goes on.
  std::chrono::milliseconds browserExitWait{5000};
  // How long the engine may take to make the environment and then the control, at start-up and
  // when it is started anew, before the start counts as failed (kEngineNoAnswer).
  std::chrono::milliseconds engineStartWait{60000};
  // Lines for the program's log (what went wrong at the end); may be empty.
  std::function<void(const std::string&)> note;
};

// Makes and shows the window and returns once the control is ready, pumping the thread's messages
// meanwhile. Null when no per-machine WebView2 runtime is installed or it cannot be loaded. A
// runtime that is there but cannot be used, a failure the engine reports while the environment or
// the control is being made (after the retries of platform/engine_attempts.h), no answer within
// engineStartWait, or no COM apartment or window for it, is the error, with the engine's HRESULT, the
// system's code or the code of platform/engine_trouble.h as its Windows code. If the user closes the window
// before the control is ready, the window is returned without a page and its run() returns at once.
Result<std::unique_ptr<Window>> createWebViewWindow(const WindowOptions& options);

}  // namespace darvia
