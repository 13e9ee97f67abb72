#include "app/fit_window.h"

#include <cmath>
#include <limits>

namespace darvia {

namespace {

constexpr double kMargin = 60.0;  // logical pixels kept free of the work area's height

// Signed 32-bit arithmetic that wraps like the system's own RECT computations instead of
// overflowing.
std::int32_t sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Truncation toward zero; values beyond int's range (an absurd DPI) are held at its ends.
int truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

FittedSize fittedSize(int width, int height, std::uint32_t dpi, const rect& work, double textScale) {
  if (dpi == 0) dpi = 96;
  if (!(textScale >= 1.0 && textScale <= 2.25)) textScale = 1.0;
  const double dpiScale = dpi / 96.0;
  // The text size grows the page, not the margin: a larger text never makes the window smaller.
  double s = dpiScale * textScale;
  const double avail = static_cast<double>(sub32(work.B, work.T)) - kMargin * dpiScale;
  if (avail > 0 && s * height > avail) s = avail / height;
  return {truncated(width * s), truncated(s * height)};
}

WindowPosition centredPosition(const rect& work, const rect& window) {
  const std::int32_t freeX = sub32(sub32(work.R, work.L), sub32(window.R, window.L));
  const std::int32_t freeY = sub32(sub32(work.B, work.T), sub32(window.B, window.T));
  return {add32(work.L, freeX / 2), add32(work.T, freeY / 2)};
}

}  // namespace darvia
