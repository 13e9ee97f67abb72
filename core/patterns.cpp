#include "core/patterns.h"

#include "core/text.h"

namespace darvia {
namespace {

constexpr std::string_view kInstallerPrefix = "rustdesk-";
constexpr std::string_view kInstallerSuffix = "-x86_64.msi";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Unicode \w as RustDesk's regex crate reads it (letters, marks, decimal digits, connector
// punctuation), and '-': exact for ASCII and Latin-1; above, every character but the blocks of
// punctuation, symbols and spaces counts (no character tables in the program).
bool isWordChar(char32_t c) {
  if (c < 0x80)
    return isLetter(static_cast<char>(c)) || isDigit(static_cast<char>(c)) || c == '_' || c == '-';
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF)
    return c == 0x200C || c == 0x200D || c == 0x203F || c == 0x2040 || c == 0x2054;
  return !(c >= 0x3000 && c <= 0x3003) && !(c >= 0xFF01 && c <= 0xFF0F) && !(c >= 0xFFF0 && c <= 0xFFFF);
}

// One or more runs of digits, each after the first preceded by a single dot.
bool isDottedVersion(std::string_view text) {
  bool afterDigit = false;
  for (char c : text) {
    if (isDigit(c)) {
      afterDigit = true;
    } else if (c == '.' && afterDigit) {
      afterDigit = false;
    } else {
      return false;
    }
  }
  // False for empty text and for a trailing dot, as in "1.".
  return afterDigit;
}

}  // namespace

std::optional<std::string_view> InstallerNamePattern::match(std::string_view name) const {
  if (!name.starts_with(kInstallerPrefix) || !name.ends_with(kInstallerSuffix)) return std::nullopt;
  // The two ends can share a dash: "rustdesk-x86_64.exe" has 19 characters, fewer than 9 + 11, and
  // the length computed below would wrap.
  if (name.size() < kInstallerPrefix.size() + kInstallerSuffix.size()) return std::nullopt;
  const std::string_view version =
      name.substr(kInstallerPrefix.size(), name.size() - kInstallerPrefix.size() - kInstallerSuffix.size());
  if (!isDottedVersion(version)) return std::nullopt;
  // A view into the caller's characters, valid only as long as they are.
  return version;
}

bool RustDeskIdPattern::match(std::string_view text) const {
  if (text.empty()) return false;
  if (isDigit(text[0])) {
    if (text.size() < 6 || text.size() > 12) return false;
    for (char c : text) {
      if (!isDigit(c)) return false;
    }
    return true;
  }
  // A custom ID: an ASCII letter, then 5 to 15 characters of RustDesk's (Unicode) \w or '-'.
  if (!isLetter(text[0])) return false;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const Utf8Sequence seq = decodeUtf8(text, i);
    if (seq.valid == 0 || !isWordChar(seq.cp)) return false;
    i += seq.length;
  }
  return count >= 6 && count <= 16;
}

}  // namespace darvia
