/*
 * Joins a locked task queue to a message-only window, so that one test thread can run dispatched
 * tasks and handle window messages in turn. dispatch adds a task and posts a message; pump, called
 * on the thread that made the window, takes tasks out one by one and sleeps only when none is
 * left. waitPumping handles messages in the same way while it waits for a handle.
 */
#include "tests/support/message_window_win.h"

namespace darvia::testing {

namespace {

constexpr UINT kWake = WM_APP + 1;

void pumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

MessageWindow::MessageWindow() {
  hwnd_ = CreateWindowExW(0, L"STATIC", L"darvia-test", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr, nullptr,
                          nullptr);
}

MessageWindow::~MessageWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void MessageWindow::dispatch(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  PostMessageW(hwnd_, kWake, 0, 0);  // wakes the pumping thread
}

void MessageWindow::setSize(int width, int height, SizeHint hint) {
  sizes.push_back(std::to_string(width) + "x" + std::to_string(height) +
                  (hint == SizeHint::Fixed ? " fixed" : ""));
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MessageWindow::pump(int count, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  int ran = 0;
  while (ran < count) {
    std::function<void()> task;
    {
      std::lock_guard lock(mu_);
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    // Runs with mu_ released, so a task may itself call dispatch. With count 1, a second waiting
    // task stays queued for the next pump.
    if (task) {
      task();
      ++ran;
      continue;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    pumpMessages();
  }
  return ran;
}

bool waitPumping(HANDLE h, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    // Past the limit the wait is still made with 0, so a handle that is already signalled gives
    // true even for limitMs 0.
    const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
    const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, left, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;  // timed out or failed
    pumpMessages();
  }
}

}  // namespace darvia::testing
