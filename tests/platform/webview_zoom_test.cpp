#include "platform/webview_zoom.h"

#include <gtest/gtest.h>

#include <array>

namespace darvia {
namespace {

struct Fitted {
  const char* screen;
  int width;
  int height;
  std::uint32_t dpi;
};

// Client areas as the window is fitted on real screens: the fitting table's rows and the
// commonest laptop and desktop set-ups.
constexpr Fitted kFitted[] = {
    {"96 dpi, tall work area", 540, 640, 96},
    {"96 dpi, work area 680", 523, 620, 96},
    {"1366x768 at 125 %, work area 728", 550, 653, 120},
    {"144 dpi, work area 1032", 794, 942, 144},
    {"1920x1080 at 150 %, taskbar 72", 774, 918, 144},
    {"192 dpi, work area 1400", 1080, 1280, 192},
    {"1280x720 at 192 dpi, work area 690", 480, 570, 192},
    {"DPI unknown (0)", 540, 640, 0},
};

TEST(WebViewZoom, EveryFittedWindowLaysThePageOutAtItsOwnSizeUpToTruncation) {
  for (const auto& f : kFitted) {
    const PageScale s = pageScale(f.width, f.height, 540, 640, f.dpi);
    EXPECT_DOUBLE_EQ(s.rasterizationScale, (f.dpi == 0 ? 96 : f.dpi) / 96.0) << f.screen;
    // One side exactly the page's; the other at most the one CSS pixel more that the window's
    // truncation to whole device pixels leaves (the page's own background fills it).
    const CssSize css = cssViewport(f.width, f.height, s);
    EXPECT_TRUE(css.width == 540 || css.height == 640) << f.screen;
    EXPECT_GE(css.width, 540) << f.screen;
    EXPECT_LE(css.width, 541) << f.screen;
    EXPECT_GE(css.height, 640) << f.screen;
    EXPECT_LE(css.height, 641) << f.screen;
  }
}

// The rasterization scale is, as Microsoft documents it, the DPI scale times the user's text size;
// the zoom brings the page back to its own size in whatever client area the window got for it.
TEST(WebViewZoom, TheTextSizeJoinsTheRasterizationScaleAndThePageKeepsItsSize) {
  const struct {
    int width, height;
    std::uint32_t dpi;
    double text, scale;
  } cases[] = {
      {810, 960, 96, 1.5, 1.5},       // grown with the text: zoom 1
      {556, 660, 96, 1.5, 1.5},       // held back by a 1280x720 work area
      {584, 693, 120, 1.25, 1.5625},  // 1366x768 at 125 %, text 125 %
      {540, 640, 96, 3.0, 1.0},       // no such text size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " text " +
                 std::to_string(c.text));
    const PageScale s = pageScale(c.width, c.height, 540, 640, c.dpi, c.text);
    EXPECT_DOUBLE_EQ(s.rasterizationScale, c.scale);
    const CssSize css = cssViewport(c.width, c.height, s);
    EXPECT_TRUE(css.width == 540 || css.height == 640) << css.width << "x" << css.height;
    EXPECT_LE(css.width, 541);
    EXPECT_LE(css.height, 641);
  }
  EXPECT_DOUBLE_EQ(pageScale(810, 960, 540, 640, 96, 1.5).zoomFactor, 1.0);
}

TEST(WebViewZoom, WithoutZoomTheEngineLaysOutFewerCssPixels) {
  // What an engine does with the monitor's scale (and the user's text size) and no zoom: the
  // page is clipped.
  EXPECT_EQ(cssViewport(550, 653, {1.25, 1.0}).width, 440);
  EXPECT_EQ(cssViewport(550, 653, {1.25, 1.0}).height, 522);
  EXPECT_EQ(cssViewport(774, 918, {1.5, 1.0}).width, 516);
  EXPECT_EQ(cssViewport(540, 640, {1.25, 1.0}).height, 512);
}

TEST(WebViewZoom, TheNarrowerSideDecides) {
  // Wider than the page's proportions: the height gets 640 exactly, the width what is left.
  const CssSize wide = cssViewport(1000, 640, pageScale(1000, 640, 540, 640, 96));
  EXPECT_EQ(wide.width, 1000);
  EXPECT_EQ(wide.height, 640);
  // Taller: the width gets 540 exactly.
  const CssSize tall = cssViewport(810, 2000, pageScale(810, 2000, 540, 640, 144));
  EXPECT_EQ(tall.width, 540);
  EXPECT_GE(tall.height, 640);
}

TEST(WebViewZoom, EmptyBoundsOrPageKeepTheZoomAtOne) {
  for (auto [w, h, pw, ph] : {std::array{0, 640, 540, 640}, std::array{540, 0, 540, 640},
                              std::array{540, 640, 0, 640}, std::array{-5, 640, 540, 640}}) {
    const PageScale s = pageScale(w, h, pw, ph, 120);
    EXPECT_DOUBLE_EQ(s.zoomFactor, 1.0);
    EXPECT_DOUBLE_EQ(s.rasterizationScale, 1.25);
  }
  EXPECT_EQ(cssViewport(0, 0, {1.0, 1.0}).width, 0);
  EXPECT_EQ(cssViewport(100, 100, {0.0, 1.0}).width, 0);
}

}  // namespace
}  // namespace darvia
