// The program's own number texts against the C library of the test machine (correctly rounded
// both ways): any text in JSON's number form reads as strtod reads it, and any double's %.*g text
// is printf's, at every precision a double can need.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/number_text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace darvia;

namespace {

// The input's digits, point and exponent letters rearranged into JSON's number form.
std::string jsonNumber(std::string_view in) {
  std::string whole, fraction, exponent;
  std::string* into = &whole;
  for (char c : in) {
    if (c >= '0' && c <= '9') {
      *into += c;
    } else if (c == '.' && into == &whole) {
      into = &fraction;
    } else if ((c == 'e' || c == 'E') && into != &exponent) {
      into = &exponent;
    }
  }
  if (whole.empty()) whole = "0";
  std::string out =
      (in.size() > 0 && in[0] == '-' ? "-" : "") +
      whole.substr(whole.find_first_not_of('0') == std::string::npos ? whole.size() - 1
                                                                     : whole.find_first_not_of('0'));
  if (!fraction.empty()) out += "." + fraction;
  if (!exponent.empty()) out += (in.back() == '-' ? "e-" : "e") + exponent.substr(0, 6);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = jsonNumber(fuzz::asText(data, size));
  const double read = readDecimal(text);
  const double want = std::strtod(text.c_str(), nullptr);
  FUZZ_CHECK(std::memcmp(&read, &want, sizeof read) == 0);
  if (size >= 9) {
    double d = 0;
    std::memcpy(&d, data, sizeof d);
    const int precision = data[8] % 19;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    FUZZ_CHECK(std::isnan(d) || generalText(d, precision) == buf);  // "nan" whatever its sign, as MinGW's
    if (std::isfinite(d)) FUZZ_CHECK(readDecimal(generalText(d, 17)) == d);
  }
  return 0;
}
