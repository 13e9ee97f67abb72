#include "acquire/signature.h"

namespace darvia {

SignatureCheck verifySignature(const SignatureEnv& env, const InstallerFile& file) {
  SignatureCheck check;
  Trust::Pass withRevocation = env.trust.verifyPass(file, true);
  check.signer = withRevocation.signer;
  if (!withRevocation.err) return check;
  env.log.logf("verifica firma con controllo revoca: %v", withRevocation.err);
  Trust::Pass without = env.trust.verifyPass(file, false);
  if (!without.err) {
    check.signer = without.signer;
    check.offline = true;
    return check;
  }
  check.err = withRevocation.err;
  return check;
}

std::uint32_t revocationChecks(bool revocation) {
  constexpr std::uint32_t kRevokeNone = 0;        // WTD_REVOKE_NONE
  constexpr std::uint32_t kRevokeWholeChain = 1;  // WTD_REVOKE_WHOLECHAIN
  return revocation ? kRevokeWholeChain : kRevokeNone;
}

}  // namespace darvia
