/*
 * Waits on a condition while keeping the thread's messages flowing. awaitProcessExit uses the
 * process handle both to wake the loop and, polled with a zero timeout, as the condition.
 */
#include "platform/process_exit_win.h"

namespace darvia::win {

Handle openProcessToAwait(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return Handle();
  return Handle(OpenProcess(SYNCHRONIZE, FALSE, processId));
}

bool awaitWithMessages(HANDLE wakeOn, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
  bool quit = false;
  int quitCode = 0;
  bool finished = false;
  for (;;) {
    if (done()) {
      finished = true;
      break;
    }
    const ULONGLONG now = GetTickCount64();
    // Checked before the subtraction below, which is unsigned and would wrap past the deadline.
    if (now >= deadline) break;
    const DWORD count = wakeOn != nullptr ? 1 : 0;
    const DWORD got = MsgWaitForMultipleObjects(count, wakeOn != nullptr ? &wakeOn : nullptr, FALSE,
                                                static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    // Messages are reported one past the handles: 1 with a handle, 0 without.
    if (got == WAIT_OBJECT_0 + count) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          quitCode = static_cast<int>(msg.wParam);
          // Posting the quit again here would make this loop fetch it again without end, so it is
          // kept until the wait is over.
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } else if (got != WAIT_OBJECT_0 || count == 0) {
      finished = done();  // the time is up, or the handle cannot be waited on
      break;
    }
  }
  if (quit) PostQuitMessage(quitCode);
  return finished;
}

bool awaitProcessExit(HANDLE process, std::chrono::milliseconds limit) {
  return awaitWithMessages(
      process, [process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, limit);
}

}  // namespace darvia::win
