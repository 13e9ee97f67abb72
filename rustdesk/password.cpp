#include "rustdesk/password.h"

#include <string_view>

namespace darvia {

namespace {
constexpr std::string_view kUpper = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view kLower = "abcdefghijkmnpqrstuvwxyz";
constexpr std::string_view kDigits = "23456789";
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
constexpr std::size_t kLength = 20;
static_assert(kAlphabet.size() == 56);

bool hasOneOf(const std::string& s, std::string_view chars) {
  return s.find_first_of(chars) != std::string::npos;
}
}  // namespace

Result<std::string> genPassword(RandomSource& random) {
  for (;;) {
    std::string password;
    while (password.size() < kLength) {
      unsigned char byte = 0;
      if (Error err = random.fill({&byte, 1})) return err;
      // Six bits give 0..63 evenly; redrawing 56..63 keeps 0..55 even (no modulo bias).
      const unsigned index = byte & 0x3Fu;
      if (index >= kAlphabet.size()) continue;
      password += kAlphabet[index];
    }
    // A password lacking a class is thrown away whole: patching one character would skew the draw.
    if (hasOneOf(password, kUpper) && hasOneOf(password, kLower) && hasOneOf(password, kDigits))
      return password;
  }
}

}  // namespace darvia
