#pragma once
// How the control shows a page laid out for a fixed size in CSS pixels. The engine lays a page out
// at bounds / (rasterization scale × zoom factor) CSS pixels: the rasterization scale is, as
// Microsoft documents it, the monitor's DPI scale times the user's text size, the zoom factor is the
// host's. The host sets the rasterization scale so and picks the zoom factor that makes the page's
// size fill the control's bounds, so the page always gets its own size, whatever the window's size,
// the DPI and the text size (the window grows with the text size: app/fit_window.h).
#include <cstdint>

namespace darvia {

struct PageScale {
  double rasterizationScale = 1.0;  // device pixels per device-independent pixel
  double zoomFactor = 1.0;          // CSS pixels are zoomed by this on top
};

struct CssSize {
  int width = 0;
  int height = 0;
};

// The scale and zoom for bounds of width × height device pixels at `dpi` (0 counts as 96) and the
// user's text scale factor (1.0 to 2.25; anything else counts as 1.0), for a page of
// pageWidth × pageHeight CSS pixels. The bounds' narrower side (relative to the page's
// proportions) decides: the page gets exactly its size on that side and at least its size on the
// other, where the window's truncation to whole device pixels may leave up to one CSS pixel more
// (which the page's background fills). Empty bounds or an empty page keep a zoom of 1.
PageScale pageScale(int width, int height, int pageWidth, int pageHeight, std::uint32_t dpi,
                    double textScale = 1.0);

// The CSS viewport an engine lays out in bounds of width × height device pixels at that scale:
// whole CSS pixels, rounded down (a sliver of a pixel that floating point leaves is not lost).
CssSize cssViewport(int width, int height, const PageScale& scale);

}  // namespace darvia
