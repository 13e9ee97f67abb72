#pragma once
// Window::dispatch for a window of the UI thread: tasks go into a locked queue, and one posted
// wake-up message per batch makes the window procedure run them (runQueued) in the order queued.
#include <windows.h>

#include <atomic>
#include <functional>

#include "platform/task_queue.h"

namespace darvia::win {

class WindowDispatcher {
 public:
  // The message the target window answers with runQueued().
  static constexpr UINT kWakeMessage = WM_APP + 0x44;

  // The window that is woken; until it is set, tasks only queue up.
  void setTarget(HWND window) { target_.store(window); }

  // From any thread. When the wake-up cannot be posted (the thread's message queue is full, the
  // window is gone), the next dispatch tries again, and the loop's own runQueued() after each
  // message picks the tasks up.
  void dispatch(std::function<void()> task);

  // On the UI thread: runs the queued tasks.
  void runQueued() { queue_.runAll(); }

 private:
  TaskQueue queue_;
  std::atomic<HWND> target_{nullptr};
};

}  // namespace darvia::win
