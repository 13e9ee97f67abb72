/*
 * Opens a wait-only handle to another process and waits on it against a fixed deadline, handling
 * this thread's messages between waits.
 */
#include "platform/process_exit_win.h"

namespace darvia::win {

Handle openProcessToAwait(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return Handle();
  return Handle(OpenProcess(SYNCHRONIZE, FALSE, processId));
}

bool awaitProcessExit(HANDLE process, std::chrono::milliseconds limit) {
  // Fixed once, so a steady stream of messages cannot stretch the wait.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
  bool quit = false;
  int quitCode = 0;
  bool ended = false;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      // A last look without waiting, so a limit of 0 still reports a process that has ended.
      ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
      break;
    }
    const DWORD got =
        MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    if (got == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    if (got != WAIT_OBJECT_0 + 1) break;  // the time is up, or the handle cannot be waited on
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Posted after the loop; posted inside it, PeekMessageW would fetch it again.
  if (quit) PostQuitMessage(quitCode);
  return ended;
}

}  // namespace darvia::win
