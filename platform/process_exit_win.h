#pragma once
// Waiting for another process to end, such as the browser engine's process after its control has
// been closed, without stopping this thread's window messages.
#include <windows.h>

#include <chrono>
#include <functional>

#include "core/win_handle.h"

namespace darvia::win {

// A handle to the process that can only be waited on; empty when it cannot be opened (it has
// ended already, or the id is not a process of this session). Opened early, the handle keeps
// naming that process even when its id is later reused.
Handle openProcessToAwait(DWORD processId);

// Handles this thread's messages until done() or `limit` has passed, looking at done() after each
// round of messages and whenever `wakeOn` (may be null) is signalled; a quit message seen meanwhile
// is posted again for the loop that follows. True when done().
bool awaitWithMessages(HANDLE wakeOn, const std::function<bool()>& done, std::chrono::milliseconds limit);

// Waits until the process has ended or `limit` has passed, handling this thread's messages
// meanwhile; a quit message seen while waiting is posted again for the loop that follows. True
// when the process has ended.
bool awaitProcessExit(HANDLE process, std::chrono::milliseconds limit);

}  // namespace darvia::win
