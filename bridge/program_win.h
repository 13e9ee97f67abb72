#pragma once
// The program's real wiring of the bridge, for start-up (app/main_win.cpp).
#include "clipboard/clipboard.h"
#include "core/log.h"
#include "pipeline/app_state.h"
#include "platform/window.h"

namespace darvia {

// Binds the six host functions with the real seams: the installation pipeline on the real system,
// process runner, service manager, HTTPS client, trust verification and random source; the given
// clipboard; Notepad from the system folder. Call once. `state` must have been made with
// systemClock(), which the run waits on. Everything bound lives until the process ends, since a run
// may outlast the message loop.
void bindProgram(Window& view, Log& log, AppState& state, Clipboard& clipboard);

}  // namespace darvia
