#pragma once
// Telling and asking the user outside the page: modal boxes of this (elevated) program, with the
// program's caption, on the window's UI thread and owned by the window (whose message loop goes on
// inside them). A program of the desktop user, which can script the page, cannot send input to
// them.
#include <functional>
#include <string>

#include "platform/window.h"

namespace darvia {

// Shows the box (information icon, nothing to click through but OK), owned by `owner` (an HWND;
// may be null), and returns when the user has closed it.
void noticeBox(void* owner, const std::string& text);

// Shows the text with the buttons Yes (copy: `copy` runs, and the box comes back with the line it
// returns appended) and No (close, the default); returns when the user has answered No. The box
// outlives the window, so the window does not own it: when the window is closed meanwhile (which
// tells the message loop to quit, and ends the box) the box comes back, and the loop ends only once
// it is answered.
void copyOfferBox(const std::string& text, const std::function<std::string()>& copy);

// What the bridge tells the user when there is no page: the boxes above (the notice owned by the
// window), queued to the window's UI thread; both return at once. `copy` runs on the UI thread.
std::function<void(const std::string&)> tellInWindow(Window& view);
std::function<void(const std::string&, std::function<std::string()>)> tellWithCopyInWindow(Window& view);

}  // namespace darvia
