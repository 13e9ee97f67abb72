#include "acquire/http_client.h"

#include "core/format.h"

namespace darvia {

std::string HttpResponse::statusText() const {
  std::string text = std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

Error httpTimeoutError(std::chrono::nanoseconds limit) {
  return errorf("nessuna risposta completa entro %s", limit);
}

bool isGitHubHost(std::string_view host) {
  std::string lower(host);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (const char* own : {"github.com", "api.github.com", "objects.githubusercontent.com",
                          "release-assets.githubusercontent.com", "github-releases.githubusercontent.com"}) {
    if (lower == own) return true;
  }
  return false;
}

Error redirectRefused(std::string_view host) {
  return errorf("reindirizzamento verso un host non ammesso: %s", std::string(host));
}

bool serverRevocationUncheckable(std::uint32_t code, std::uint32_t secureFailureFlags) {
  constexpr std::uint32_t kCertRevFailed = 12057;       // ERROR_WINHTTP_SECURE_CERT_REV_FAILED
  constexpr std::uint32_t kSecureFailure = 12175;       // ERROR_WINHTTP_SECURE_FAILURE
  constexpr std::uint32_t kFlagRevFailed = 0x00000001;  // WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED
  if (code == kCertRevFailed) return secureFailureFlags == 0 || secureFailureFlags == kFlagRevFailed;
  // Only these two are documented as "revocation could not be checked". A secure channel error
  // (12157) without flags is also what a handshake reset by anyone on the path gives: taking it
  // for "offline" would let that reset switch revocation checking off.
  return code == kSecureFailure && secureFailureFlags == kFlagRevFailed;
}

}  // namespace darvia
