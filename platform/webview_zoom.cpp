#include "platform/webview_zoom.h"

#include <algorithm>
#include <cmath>

namespace darvia {

namespace {

constexpr double kDefaultDpi = 96.0;

int cssPixels(int devicePixels, double perCssPixel) {
  if (devicePixels <= 0 || !(perCssPixel > 0)) return 0;
  return static_cast<int>(std::floor(devicePixels / perCssPixel + 1e-6));
}

}  // namespace

PageScale pageScale(int width, int height, int pageWidth, int pageHeight, std::uint32_t dpi,
                    double textScale) {
  PageScale out;
  if (!(textScale >= 1.0 && textScale <= 2.25)) textScale = 1.0;
  out.rasterizationScale = (dpi == 0 ? kDefaultDpi : static_cast<double>(dpi)) / kDefaultDpi * textScale;
  if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0) return out;
  const double perCssPixel =
      std::min(static_cast<double>(width) / pageWidth, static_cast<double>(height) / pageHeight);
  out.zoomFactor = perCssPixel / out.rasterizationScale;
  return out;
}

CssSize cssViewport(int width, int height, const PageScale& scale) {
  const double perCssPixel = scale.rasterizationScale * scale.zoomFactor;
  return {cssPixels(width, perCssPixel), cssPixels(height, perCssPixel)};
}

}  // namespace darvia
