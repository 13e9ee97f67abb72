#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace darvia {
namespace {

TEST(NumberText, PaddedWholeNumbersAsPrintfPadsThem) {
  struct Case {
    std::int64_t value;
    int width;
    const char* want;
  } cases[] = {
      {0, 0, "0"},
      {0, 2, "00"},
      {7, 2, "07"},
      {123, 2, "123"},
      {2027, 4, "2027"},
      {12345, 9, "000012345"},
      {-5, 2, "-5"},
      {-5, 4, "-005"},
      {-15, 2, "-15"},
      {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), 21, "-09223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(zeroPadded(c.value, c.width), c.want) << c.want;
}

TEST(NumberText, HexadecimalInEitherCase) {
  struct Case {
    std::uint64_t value;
    int width;
    bool upper;
    const char* want;
  } cases[] = {
      {0, 0, false, "0"},
      {0, 8, true, "00000000"},
      {0xff, 3, false, "0ff"},
      {0xabcdef, 8, true, "00ABCDEF"},
      {0x80070005, 8, true, "80070005"},
      {0x1f600, 4, false, "1f600"},
      {std::numeric_limits<std::uint64_t>::max(), 8, false, "ffffffffffffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(hexPadded(c.value, c.width, c.upper), c.want) << c.want;
}

TEST(NumberText, GeneralFormAtItsEdges) {
  struct Case {
    double value;
    int precision;
    const char* want;
  } cases[] = {
      {0.0, 6, "0"},
      {-0.0, 6, "-0"},
      {100000, 6, "100000"},
      {1234567, 6, "1.23457e+06"},
      {999999.5, 6, "1e+06"},  // rounded up into the next power of ten
      {0.0001, 6, "0.0001"},
      {0.00001, 6, "1e-05"},
      {2.5, 1, "2"},  // a tie: to the even digit
      {3.5, 1, "4"},
      {0.1, 17, "0.10000000000000001"},
      {1e300, 15, "1e+300"},
      {5e-324, 17, "4.9406564584124654e-324"},
      {std::numeric_limits<double>::max(), 17, "1.7976931348623157e+308"},
      {1.5, 0, "2"},
      {std::numeric_limits<double>::infinity(), 6, "inf"},
      {-std::numeric_limits<double>::infinity(), 6, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 6, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(generalText(c.value, c.precision), c.want) << c.want;
}

TEST(NumberText, ReadsTheNearestDouble) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"0.1", 0.1},
      {"-0.5", -0.5},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"18446744073709551616", 18446744073709551616.0},
      {"1e300", 1e300},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
      {"4.9406564584124654e-324", 5e-324},
      {"2.4703282292062328e-324", 5e-324},  // just above half the smallest: rounds up
      {"2.4703282292062327e-324", 0.0},     // just below
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"1.7976931348623158e308", std::numeric_limits<double>::max()},
      {"1.7976931348623159e308", std::numeric_limits<double>::infinity()},  // past the midpoint to 2^1024
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: a tie, to the even neighbour
      {"9007199254740995", 9007199254740996.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},  // around the smallest normal
      {"0.000000000000000000000000000000000000001e39", 1.0},
      {"1e99999999999", std::numeric_limits<double>::infinity()},
      {"0e99999999999", 0.0},
  };
  for (const auto& c : cases) {
    const double got = readDecimal(c.text);
    EXPECT_TRUE(got == c.want && std::signbit(got) == std::signbit(c.want)) << c.text << " read as " << got;
  }
  // A midpoint written out in full, and one more digit a long way after it.
  std::string half = "9007199254740993";
  EXPECT_EQ(readDecimal(half + "." + std::string(900, '0')), 9007199254740992.0);
  EXPECT_EQ(readDecimal(half + "." + std::string(900, '0') + "1"), 9007199254740994.0);
}

// Against the C library of the test machine (correctly rounded in both directions): random bit
// patterns of every magnitude, their texts at every precision, and random decimal texts.
TEST(NumberText, AgreesWithTheCLibrary) {
  std::mt19937_64 random(20270103);
  char buf[64];
  for (int n = 0; n < 20000; ++n) {
    std::uint64_t bits = random() & ~(std::uint64_t{1} << 63);
    if (n % 4 == 0) bits &= 0x000FFFFFFFFFFFFFull | (random() % 3 == 0 ? 0 : 0x3FF0000000000000ull);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const int precision = static_cast<int>(random() % 18);
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    ASSERT_EQ(generalText(d, precision), buf) << bits;
    std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(random() % 20), d);
    ASSERT_EQ(readDecimal(buf), std::strtod(buf, nullptr)) << buf;
    const std::string decimal = std::to_string(random() % 100000) + "." + std::to_string(random()) + "e" +
                                std::to_string(static_cast<int>(random() % 700) - 350);
    ASSERT_EQ(readDecimal(decimal), std::strtod(decimal.c_str(), nullptr)) << decimal;
  }
}

}  // namespace
}  // namespace darvia
