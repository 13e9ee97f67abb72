#pragma once
// Fits the program's window to its monitor and the user's text size (see app/fit_window.h): called
// right after the window is created, before the page is loaded, and again whenever the user changes
// the text size. On the UI thread.
#include "platform/window.h"

namespace darvia {

// Scales width × height logical pixels to the window's DPI and the text size, shrinks it to the primary work
// area's height, fixes the window at that client size and centres it in the work area.
void fitWindow(Window& view, int width, int height);

}  // namespace darvia
