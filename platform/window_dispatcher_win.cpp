#include "platform/window_dispatcher_win.h"

#include <utility>

namespace darvia::win {

void WindowDispatcher::dispatch(std::function<void()> task) {
  if (!queue_.push(std::move(task))) return;  // a wake-up is already on its way
  const HWND window = target_.load();
  if (window == nullptr || !PostMessageW(window, kWakeMessage, 0, 0)) queue_.wakeFailed();
}

}  // namespace darvia::win
