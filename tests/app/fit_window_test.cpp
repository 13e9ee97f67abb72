#include "app/fit_window.h"

#include <gtest/gtest.h>

#include <limits>

namespace darvia {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct SizeCase {
  std::uint32_t dpi;
  rect work;
  int width, height;  // expected
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.dpi << " dpi, work area height " << c.work.B - static_cast<std::int64_t>(c.work.T);
}

class FittedSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FittedSizeTable, ScalesToTheDpiAndShrinksToTheWorkAreaHeight) {
  const SizeCase& c = GetParam();
  const FittedSize got = fittedSize(540, 640, c.dpi, c.work);
  EXPECT_EQ(got.width, c.width);
  EXPECT_EQ(got.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, FittedSizeTable,
    ::testing::Values(SizeCase{96, {0, 0, 1920, 1040}, 540, 640},      // fits
                      SizeCase{96, {0, 0, 1280, 700}, 540, 640},       // avail 640: not more than 640
                      SizeCase{96, {0, 0, 1280, 680}, 523, 620},       // s = 0.96875
                      SizeCase{120, {0, 0, 1280, 728}, 550, 653},      // s = 1.0203125
                      SizeCase{144, {0, 0, 2560, 1032}, 794, 942},     // s = 1.471875
                      SizeCase{192, {0, 0, 3840, 1400}, 1080, 1280},   // s = 2
                      SizeCase{0, {0, 0, 1280, 680}, 523, 620},        // no DPI counts as 96
                      SizeCase{96, {0, 100, 1280, 780}, 523, 620},     // only the height matters
                      SizeCase{96, {0, 0, 1280, 60}, 540, 640},        // avail 0: no shrinking
                      SizeCase{144, {0, 0, 1280, 90}, 810, 960},       // avail 0 at 150 %
                      SizeCase{96, {0, 500, 1280, 100}, 540, 640},     // upside-down work area
                      SizeCase{96, {0, 0, 1280, 61}, 0, 1},            // avail 1: s has no lower bound
                      SizeCase{96, {0, kMin, 1280, kMax}, 540, 640}),  // B − T wraps to −1
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The user's text size grows the window with the page, as far as the work area allows; the margin
// stays the DPI's, so a larger text never gives a smaller window.
TEST(FittedSize, TheTextSizeGrowsTheWindowAsFarAsTheWorkAreaAllows) {
  const struct {
    std::uint32_t dpi;
    std::int32_t workHeight;
    double text;
    int width, height;
  } cases[] = {
      {96, 1040, 1.5, 810, 960},      // fits: s = 1.5
      {96, 720, 1.5, 556, 660},       // 1280x720: avail 660, s = 1.03125
      {96, 720, 1.0, 540, 640},       // the same screen without a larger text
      {120, 768, 1.25, 584, 693},     // 1366x768 at 125 %: avail 693, s = 1.0828125
      {120, 1400, 1.25, 843, 1000},   // fits: s = 1.5625
      {192, 3000, 2.25, 2430, 2880},  // the largest text size: s = 4.5
      {96, 1040, 3.0, 540, 640},      // no such text size: counts as 100 %
      {96, 1040, 0.5, 540, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, work area " + std::to_string(c.workHeight) + ", text " +
                 std::to_string(c.text));
    const FittedSize got = fittedSize(540, 640, c.dpi, {0, 0, 4000, c.workHeight}, c.text);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
  }
  for (double text : {1.0, 1.25, 1.5, 2.0, 2.25}) {
    EXPECT_GE(fittedSize(540, 640, 96, {0, 0, 1280, 720}, text).height, 640) << text;
  }
}

TEST(FittedSize, ShrinkingKeepsTheProportionsUpToTruncation) {
  const FittedSize got = fittedSize(540, 640, 96, {0, 0, 1280, 400});  // s = 340/640
  EXPECT_EQ(got.height, 340);
  EXPECT_EQ(got.width, 286);  // 286.875 truncated
}

struct PositionCase {
  rect work, window;
  std::int32_t x, y;
};
void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << "work " << c.work.L << "," << c.work.T << "-" << c.work.R << "," << c.work.B << " window "
      << c.window.L << "," << c.window.T << "-" << c.window.R << "," << c.window.B;
}

class CentredPositionTable : public ::testing::TestWithParam<PositionCase> {};

TEST_P(CentredPositionTable, CentresInTheWorkAreaWithHalvesTruncatedTowardZero) {
  const PositionCase& c = GetParam();
  const WindowPosition got = centredPosition(c.work, c.window);
  EXPECT_EQ(got.x, c.x);
  EXPECT_EQ(got.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredPositionTable,
    ::testing::Values(
        PositionCase{{0, 0, 1920, 1040}, {7, 9, 563, 688}, 682, 180},  // window's own place is irrelevant
        PositionCase{{0, 0, 1920, 1041}, {0, 0, 557, 680}, 681, 180},  // odd remainders drop the half
        PositionCase{{1920, 40, 3840, 1080}, {0, 0, 556, 680}, 2602, 220},  // second monitor, taskbar on top
        PositionCase{{0, 0, 1000, 700}, {0, 0, 1101, 801}, -50, -50},  // larger: −101/2 is −50, not −51
        PositionCase{{-1280, -200, 0, 824}, {0, 0, 1300, 1100}, -1290, -238},  // negative work area
        PositionCase{{0, 0, 0, 0}, {0, 0, 556, 680}, -278, -340},              // nothing could be read
        PositionCase{{kMin, 0, kMax, 0}, {0, 0, 0, 0}, kMin, 0}),              // R − L wraps to −1
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace darvia
