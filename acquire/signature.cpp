#include "acquire/signature.h"

#include <set>

#include "core/text.h"

namespace darvia {

SignatureCheck verifySignature(const SignatureEnv& env, std::string_view path) {
  SignatureCheck check;
  auto wide = utf8ToUtf16(path);
  if (!wide.ok()) {
    check.err = wide.err;
    return check;
  }
  if (wide.value.find(u'\0') != std::u16string::npos) {
    check.err = Error::msg("il percorso contiene un carattere NUL");
    return check;
  }
  // The signer is shown whatever the verification gives, so it is read first.
  check.signer = env.trust.signerName(wide.value);
  const Error withRevocation = env.trust.verifyPass(wide.value, true);
  if (!withRevocation) return check;
  env.log.logf("verifica firma con controllo revoca: %v", withRevocation);
  if (!env.trust.verifyPass(wide.value, false)) {
    check.offline = true;
    return check;
  }
  check.err = withRevocation;
  return check;
}

std::uint32_t revocationChecks(bool revocation) {
  constexpr std::uint32_t kRevokeNone = 0;        // WTD_REVOKE_NONE
  constexpr std::uint32_t kRevokeWholeChain = 1;  // WTD_REVOKE_WHOLECHAIN
  return revocation ? kRevokeWholeChain : kRevokeNone;
}

std::string chooseSigner(const std::vector<std::pair<std::string, std::string>>& subjectIssuer) {
  std::set<std::string> issuers;
  for (const auto& [subject, issuer] : subjectIssuer) issuers.insert(issuer);
  for (const auto& [subject, issuer] : subjectIssuer) {
    if (!subject.empty() && issuers.count(subject) == 0) return subject;
  }
  return {};
}

}  // namespace darvia
