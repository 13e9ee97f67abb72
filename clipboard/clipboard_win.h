#pragma once
// The program's clipboard: the Windows clipboard, opened for the window's handle, with the
// timed clearing of TimedClipboard.
#include <memory>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_api.h"
#include "core/clock.h"
#include "platform/window.h"

namespace darvia {

// The Windows clipboard's primitive operations, with the window `owner` (an HWND) as the owner
// of what is placed.
std::unique_ptr<ClipboardApi> windowsClipboardApi(void* owner);

// `view` must outlive the clipboard (the program's window lives as long as the process).
std::unique_ptr<Clipboard> windowsClipboard(Window& view, Clock& clock,
                                            Clock::Duration clearAfter = std::chrono::seconds(60));

}  // namespace darvia
