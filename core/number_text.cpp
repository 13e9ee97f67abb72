#include "core/number_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace darvia {

namespace {

// A whole number of any size, in 32-bit limbs, least significant first.
using Big = std::vector<std::uint32_t>;

void mulAdd(Big& b, std::uint32_t factor, std::uint32_t add = 0) {
  std::uint64_t carry = add;
  for (std::uint32_t& limb : b) {
    carry += std::uint64_t{limb} * factor;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) b.push_back(static_cast<std::uint32_t>(carry));
}

// b times base^n, by the largest power of the base that fits a limb at a time.
void mulPow(Big& b, std::uint32_t base, long long n) {
  while (n > 0) {
    std::uint32_t factor = 1;
    for (; n > 0 && factor <= 0xFFFFFFFFu / base; --n) factor *= base;
    mulAdd(b, factor);
  }
}

int compare(const Big& a, const Big& b) {
  for (std::size_t i = std::max(a.size(), b.size()); i-- > 0;) {
    const std::uint32_t x = i < a.size() ? a[i] : 0;
    const std::uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Big big(std::uint64_t v) { return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)}; }

// The decimal digits of b (not zero), without leading zeros.
std::string decimalDigits(Big b) {
  std::string reversed;
  while (!b.empty()) {
    std::uint64_t rest = 0;
    for (std::size_t i = b.size(); i-- > 0;) {
      rest = rest << 32 | b[i];
      b[i] = static_cast<std::uint32_t>(rest / 1000000000);
      rest %= 1000000000;
    }
    while (!b.empty() && b.back() == 0) b.pop_back();
    for (int i = 0; i < 9; ++i, rest /= 10) reversed += static_cast<char>('0' + rest % 10);
  }
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  return {reversed.rbegin(), reversed.rend()};
}

std::uint64_t bitsOf(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof d);
  return bits;
}

double fromBits(std::uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A finite non-negative double as m × 2^k.
struct Parts {
  std::uint64_t m;
  int k;
};
Parts partsOf(double d) {
  const std::uint64_t bits = bitsOf(d);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, -1074};
  return {fraction | std::uint64_t{1} << 52, biased - 1075};
}

// The nearest double to digits × 10^exp (digits without leading zeros): a first guess from the
// leading digits, then moved a unit at a time while the exact value lies past a midpoint to a
// neighbour (compared exactly as whole numbers).
double nearest(const std::string& digits, long long exp) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const auto count = static_cast<long long>(digits.size());
  if (count == 0 || count + exp < -324) return 0;  // below half the smallest double
  if (count - 1 + exp > 309) return std::numeric_limits<double>::infinity();
  std::uint64_t lead = 0;
  const long long leading = std::min<long long>(count, 19);
  for (long long i = 0; i < leading; ++i) lead = lead * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  double z = static_cast<double>(lead);
  for (long long e = exp + count - leading; e != 0;) {
    double power = 1;
    const int step = static_cast<int>(std::min<long long>(e < 0 ? -e : e, 22));  // 10^22 is exact
    for (int i = 0; i < step; ++i) power *= 10;
    z = e < 0 ? z / power : z * power;
    e += e < 0 ? step : -step;
  }
  if (!(z <= kMax)) z = kMax;
  Big value;
  for (char c : digits) mulAdd(value, 10, static_cast<std::uint32_t>(c - '0'));
  // The exact value against h × 2^j.
  const auto against = [&](std::uint64_t h, int j) {
    Big left = value;
    Big right = big(h);
    mulPow(exp < 0 ? right : left, 10, exp < 0 ? -exp : exp);
    mulPow(j < 0 ? left : right, 2, j < 0 ? -j : j);
    return compare(left, right);
  };
  for (;;) {
    const Parts p = partsOf(z);
    const int above = against(2 * p.m + 1, p.k - 1);
    if (above > 0 || (above == 0 && (p.m & 1) != 0)) {
      if (z == kMax) return std::numeric_limits<double>::infinity();
      z = fromBits(bitsOf(z) + 1);
      if (above == 0) return z;
      continue;
    }
    if (p.m == 0) return z;
    // Below a power of two the neighbour is half as far, but for the smallest exponent.
    const bool narrower = p.m == std::uint64_t{1} << 52 && p.k > -1074;
    const int below = narrower ? against(4 * p.m - 1, p.k - 2) : against(2 * p.m - 1, p.k - 1);
    if (below < 0 || (below == 0 && (p.m & 1) != 0)) {
      z = fromBits(bitsOf(z) - 1);
      if (below == 0) return z;
      continue;
    }
    return z;
  }
}

}  // namespace

std::string zeroPadded(std::int64_t value, int width) {
  const bool negative = value < 0;
  const auto magnitude = static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(negative ? 0 - magnitude : magnitude);
  const int room = width - (negative ? 1 : 0);
  if (static_cast<int>(digits.size()) < room) digits.insert(0, room - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string hexPadded(std::uint64_t value, int width, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), alphabet[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string generalText(double value, int precision) {
  if (value != value) return "nan";
  std::string out = bitsOf(value) >> 63 ? "-" : "";
  const double magnitude = fromBits(bitsOf(value) & ~(std::uint64_t{1} << 63));
  if (magnitude > std::numeric_limits<double>::max()) return out + "inf";
  const auto wanted = static_cast<std::size_t>(std::max(precision, 1));
  // The exact value: digits × 10^(exp10 - digits.size() + 1), m × 2^k as a whole number times a
  // power of ten (2^-n = 5^n × 10^-n).
  const Parts p = partsOf(magnitude);
  std::string digits = "0";
  int exp10 = 0;
  if (p.m != 0) {
    Big b = big(p.m);
    mulPow(b, p.k < 0 ? 5 : 2, p.k < 0 ? -p.k : p.k);
    digits = decimalDigits(std::move(b));
    exp10 = static_cast<int>(digits.size()) - 1 + std::min(p.k, 0);
  }
  if (digits.size() > wanted) {  // rounded to the nearest, ties to even
    const char next = digits[wanted];
    const bool up =
        next > '5' || (next == '5' && (digits.find_first_not_of('0', wanted + 1) != std::string::npos ||
                                       (digits[wanted - 1] - '0') % 2 == 1));
    digits.resize(wanted);
    std::size_t i = wanted;
    for (; up && i > 0 && digits[i - 1] == '9'; --i) digits[i - 1] = '0';
    if (up && i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exp10;
    } else if (up) {
      ++digits[i - 1];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (exp10 < -4 || exp10 >= static_cast<int>(wanted)) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp10 < 0 ? "e-" : "e+";
    return out + zeroPadded(exp10 < 0 ? -exp10 : exp10, 2);
  }
  if (exp10 < 0) return out + "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
  const auto whole = static_cast<std::size_t>(exp10) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

double readDecimal(std::string_view text) {
  // Enough digits for any midpoint between two doubles (767 at most); past them, a 1 for the
  // digits left out that were not all zero.
  constexpr std::size_t kKept = 800;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::string digits;
  long long exp = 0;
  bool point = false;
  bool dropped = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (digits.size() < kKept && (c != '0' || !digits.empty())) {
      digits += c;
      if (point) --exp;
    } else if (digits.empty()) {
      if (point) --exp;  // a leading zero
    } else {
      dropped = dropped || c != '0';
      if (!point) ++exp;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool down = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long long e = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (e < 100000) e = e * 10 + (text[i] - '0');  // far past the range of a double either way
    }
    exp += down ? -e : e;
  }
  if (dropped) {
    digits += '1';
    --exp;
  }
  const double magnitude = nearest(digits, exp);
  return negative ? -magnitude : magnitude;
}

}  // namespace darvia
