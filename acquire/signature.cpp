#include "acquire/signature.h"

namespace darvia {

bool revocationUncheckable(const Error& failure) {
  const auto code = windowsCodeOf(failure);
  if (!code) return false;
  constexpr std::uint32_t kRevocationOffline = 0x80092013;  // CRYPT_E_REVOCATION_OFFLINE
  constexpr std::uint32_t kNoRevocationCheck = 0x80092012;  // CRYPT_E_NO_REVOCATION_CHECK
  constexpr std::uint32_t kRevocationFailure = 0x800B010E;  // CERT_E_REVOCATION_FAILURE
  return *code == kRevocationOffline || *code == kNoRevocationCheck || *code == kRevocationFailure;
}

SignatureCheck verifySignature(const SignatureEnv& env, const InstallerFile& file) {
  SignatureCheck check;
  Trust::Pass withRevocation = env.trust.verifyPass(file, true);
  check.signer = withRevocation.signer;
  if (!withRevocation.err) return check;
  env.log.logf("verifica firma con controllo revoca: %v", withRevocation.err);
  // Only a revocation that could not be checked (no network, no answer) gets a second look; a
  // revoked certificate, a broken signature or an untrusted root is a failure as it stands.
  if (!revocationUncheckable(withRevocation.err)) {
    check.err = withRevocation.err;
    return check;
  }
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
