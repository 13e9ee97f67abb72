/*
 * Decides whether a signer is one the deployment accepts, and whether a certificate is on the
 * built-in list of revoked ones. splitPublishers turns the setting into the entries that
 * isExpectedPublisher tries one by one. Thumbprints from outside go through normalThumbprint
 * before any comparison, so spacing and case don't matter.
 */
#include "acquire/publishers.h"

#include <algorithm>

#include "core/text.h"

namespace darvia {

// Any other character, or a count other than 40, gives the empty text: "a1:b2" becomes "A1B2", has
// 4 digits and is refused. Callers must therefore never take two empty results for a match.
std::string normalThumbprint(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == ':') continue;
    const bool digit = c >= '0' && c <= '9';
    const bool lower = c >= 'a' && c <= 'f';
    const bool upper = c >= 'A' && c <= 'F';
    if (!digit && !lower && !upper) return {};
    out += lower ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out.size() == 40 ? out : std::string();
}

bool isExpectedPublisher(const std::vector<std::string>& expected, const Publisher& who) {
  const std::string own = normalThumbprint(who.thumbprint);
  const std::string issuer = normalThumbprint(who.issuerThumbprint);
  return std::any_of(expected.begin(), expected.end(), [&](const std::string& entry) {
    const std::string asThumbprint = normalThumbprint(entry);
    // An entry that reads as a thumbprint is settled here and is never tried as a name.
    if (!asThumbprint.empty()) return !own.empty() && asThumbprint == own;
    const std::size_t bar = entry.find('|');
    if (bar == std::string::npos) return false;
    const std::string_view name = trimSpace(std::string_view(entry).substr(0, bar));
    const std::string_view ca = trimSpace(std::string_view(entry).substr(bar + 1));
    if (name.empty() || name != who.name || ca.empty()) return false;
    const std::string caThumbprint = normalThumbprint(ca);
    return caThumbprint.empty() ? ca == who.issuer : !issuer.empty() && caThumbprint == issuer;
  });
}

std::vector<std::string> splitPublishers(std::string_view setting) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= setting.size()) {
    // Without a further ';' the entry runs to the end of the text. "A; ;B" gives "A", a blank
    // piece that is dropped, and "B"; then pos is 6, past the size of 5, and the loop ends.
    const std::size_t end = std::min(setting.find(';', pos), setting.size());
    const std::string_view entry = trimSpace(setting.substr(pos, end - pos));
    if (!entry.empty()) out.emplace_back(entry);
    pos = end + 1;
  }
  return out;
}

const std::vector<RevokedSigner>& knownRevokedSigners() {
  static const std::vector<RevokedSigner> list{
      // RustDesk's own code-signing certificate, revoked in December 2025; it signed the Windows
      // releases up to 1.4.4. Reported by the RustDesk project in its GitHub repository
      // (rustdesk/rustdesk) when it moved to a new certificate.
      {"A1F862FCF587F99320D14368186428E8E3489E8F",
       "il certificato di firma di RustDesk revocato a dicembre 2025"},
  };
  return list;
}

const RevokedSigner* findRevokedSigner(const std::vector<std::string>& thumbprints) {
  for (const RevokedSigner& revoked : knownRevokedSigners()) {
    for (const std::string& t : thumbprints) {
      // Only t is normalized, so the list itself must hold uppercase digits without separators. A
      // malformed t becomes empty and matches no entry.
      if (normalThumbprint(t) == revoked.thumbprint) return &revoked;
    }
  }
  return nullptr;
}

}  // namespace darvia
