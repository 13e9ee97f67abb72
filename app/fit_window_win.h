#pragma once
// Fits the program's window to its monitor (see app/fit_window.h): called once, right after the
// window is created and before the page is loaded. On the UI thread.
#include "platform/window.h"

namespace darvia {

// Scales width × height logical pixels to the window's DPI, shrinks it to the primary work
// area's height, fixes the window at that client size and centres it in the work area.
void fitWindow(Window& view, int width, int height);

}  // namespace darvia
