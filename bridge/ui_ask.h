#pragma once
// Questions asked in the program's own boxes come from tasks (the installation run), but a box
// belongs on the window's UI thread, owned by the window: the asking task hands the box to that
// thread and waits for the answer, which comes back through a channel.
#include <functional>

#include "core/clock.h"
#include "platform/window.h"

namespace darvia {

// Runs `ask` on the window's UI thread and returns its answer to the calling task, which waits
// for it without a limit. Never called on the UI thread itself.
bool askOnUiThread(Window& view, Clock& clock, std::function<bool()> ask);

}  // namespace darvia
