#include "rustdesk/toml_scalars.h"

#include <limits>

namespace darvia::toml {

bool isBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
// What a number, a date or a boolean is made of.
bool isTokenChar(char c) { return isBareKeyChar(c) || c == '+' || c == '.' || c == ':'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Control characters other than tab may not appear in strings.
bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A TOML integer (decimal with an optional sign, or 0x / 0o / 0b), underscores only between
// digits; nothing when the token is not one or does not fit 64 bits.
std::optional<std::int64_t> tomlInteger(std::string_view token) {
  bool negative = false;
  int base = 10;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  } else if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'o' || token[1] == 'b')) {
    base = token[1] == 'x' ? 16 : token[1] == 'o' ? 8 : 2;
    token.remove_prefix(2);
  }
  if (token.empty()) return std::nullopt;
  if (base == 10 && token[0] == '0' && token.size() > 1) return std::nullopt;  // leading zero
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  bool lastWasDigit = false;
  for (const char c : token) {
    if (c == '_') {
      if (!lastWasDigit) return std::nullopt;
      lastWasDigit = false;
      continue;
    }
    const int d = digitValue(c);
    if (d >= base) return std::nullopt;
    if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return std::nullopt;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    lastWasDigit = true;
  }
  if (!lastWasDigit) return std::nullopt;
  if (negative)
    return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

// A float, a date or a time: read for its shape only (the program keeps none of them).
bool looksLikeOtherScalar(std::string_view token) {
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
  if (token == "inf" || token == "nan") return true;
  return !token.empty() && isDigit(token[0]);
}

// Digits (and underscores) only, after a sign or a base prefix: meant as an integer.
bool looksLikeInteger(std::string_view token) {
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'o' || token[1] == 'b')) {
    token.remove_prefix(2);
    for (const char c : token) {
      if (c != '_' && digitValue(c) > 15) return false;
    }
    return true;
  }
  if (token.empty()) return false;
  for (const char c : token) {
    if (c != '_' && !isDigit(c)) return false;
  }
  return true;
}

bool isDate(std::string_view token) {
  return token.size() == 10 && isDigit(token[0]) && isDigit(token[1]) && isDigit(token[2]) &&
         isDigit(token[3]) && token[4] == '-' && isDigit(token[5]) && isDigit(token[6]) && token[7] == '-' &&
         isDigit(token[8]) && isDigit(token[9]);
}

}  // namespace darvia::toml
