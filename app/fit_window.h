#pragma once
// The window's size and place: the page's logical content size scaled to the monitor's DPI,
// shrunk to fit the height of the work area (less a margin), and the window centred in the work
// area. Plain arithmetic; app/fit_window_win.h applies it to the program's window.
#include <cstdint>

namespace darvia {

// A screen rectangle with the layout of a Windows RECT; right and bottom are exclusive.
struct rect {
  std::int32_t L = 0;
  std::int32_t T = 0;
  std::int32_t R = 0;
  std::int32_t B = 0;
};

struct FittedSize {
  int width = 0;
  int height = 0;
};

struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The client size in device pixels for a content of width × height logical pixels at `dpi`
// (0 counts as 96) and the user's text scale factor (1.0 to 2.25; anything else counts as 1.0) on a
// work area `work`. The scale is the DPI's times the text's; when the work area's height less a
// margin of 60 logical pixels (at the DPI alone) is positive and smaller than the scaled height,
// the scale shrinks to fit it (the width follows by the same factor). Sizes are truncated toward
// zero.
FittedSize fittedSize(int width, int height, std::uint32_t dpi, const rect& work, double textScale = 1.0);

// The top-left corner that centres `window` in `work`, in 32-bit arithmetic with halves truncated
// toward zero. A window larger than the work area starts before its edge.
WindowPosition centredPosition(const rect& work, const rect& window);

}  // namespace darvia
