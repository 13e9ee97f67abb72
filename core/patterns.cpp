#include "core/patterns.h"

namespace darvia {
namespace {

constexpr std::string_view kInstallerPrefix = "rustdesk-";
constexpr std::string_view kInstallerSuffix = "-x86_64.msi";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
  return afterDigit;
}

}  // namespace

std::optional<std::string_view> InstallerNamePattern::match(std::string_view name) const {
  if (!name.starts_with(kInstallerPrefix) || !name.ends_with(kInstallerSuffix)) return std::nullopt;
  if (name.size() < kInstallerPrefix.size() + kInstallerSuffix.size()) return std::nullopt;
  const std::string_view version =
      name.substr(kInstallerPrefix.size(), name.size() - kInstallerPrefix.size() - kInstallerSuffix.size());
  if (!isDottedVersion(version)) return std::nullopt;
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
  // A custom ID: a letter, then 5 to 15 letters, digits, '_' or '-'.
  if (!isLetter(text[0]) || text.size() < 6 || text.size() > 16) return false;
  for (char c : text) {
    if (!isLetter(c) && !isDigit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace darvia
