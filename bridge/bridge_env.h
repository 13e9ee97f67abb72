#pragma once
// What the host functions and the run task work with. Everything referenced lives until the
// process ends.
#include <functional>
#include <string>

#include "bridge/launcher.h"
#include "clipboard/clipboard.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/log.h"
#include "core/system.h"
#include "pipeline/app_state.h"
#include "platform/window.h"

namespace darvia {

struct BridgeEnv {
  AppState& state;
  Window& view;
  Log& log;
  System& sys;   // computer name, local time, whether RustDesk's executable exists
  Clock& clock;  // starts the run task
  Clipboard& clipboard;
  Launcher& launcher;
  std::string rdExe;
  // One installation run; no error when it ended with the done report, which it sent itself.
  std::function<Error()> install;
  // Shows the user a text when there is no page to show it (a message box on the window's UI
  // thread that offers nothing but OK); returns at once.
  std::function<void(const std::string&)> tell;
  // Shows the user a text with the offer to copy the result (a message box with Yes to copy and No
  // to close, on the window's UI thread, which keeps the program going until it is answered);
  // `copy` runs on the UI thread, copies, and returns the line that says how that went. Returns at
  // once. Unset: `tell` shows the text alone.
  std::function<void(const std::string& text, std::function<std::string()> copy)> tellWithCopy{};
};

}  // namespace darvia
