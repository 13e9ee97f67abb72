#include "acquire/signature.h"

#include "acquire/publishers.h"
#include "core/format.h"

namespace darvia {

namespace {

// A chain Windows accepted, judged by the machine's own trust: its root must be one the machine
// trusts, and, when revocation could not be checked, none of its certificates may be one known to
// be revoked.
Error judgeChain(const Trust::Pass& pass, bool offline) {
  if (!pass.machineRoot)
    return Error::msg(
        "la firma termina in un certificato radice di cui si fida solo l'utente, non il computer");
  if (offline) {
    if (const RevokedSigner* revoked = findRevokedSigner(pass.chain))
      return errorf("revoca non verificabile senza rete, e la firma usa %s (%s)", revoked->what,
                    revoked->thumbprint);
  }
  return {};
}

// The signer's certificate and its CA as the pass's chain names them.
void takeChain(const Trust::Pass& pass, SignatureCheck& check) {
  check.signer = pass.signer;
  check.issuer = pass.issuer;
  check.thumbprint = pass.chain.empty() ? std::string() : pass.chain.front();
  check.issuerThumbprint = pass.chain.size() > 1 ? pass.chain[1] : std::string();
}

}  // namespace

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
  takeChain(withRevocation, check);
  if (!withRevocation.err) {
    check.err = judgeChain(withRevocation, false);
    return check;
  }
  env.log.logf("verifica firma con controllo revoca: %v", withRevocation.err);
  // Only a revocation that could not be checked (no network, no answer) gets a second look; a
  // revoked certificate, a broken signature or an untrusted root is a failure as it stands.
  if (!revocationUncheckable(withRevocation.err)) {
    check.err = withRevocation.err;
    return check;
  }
  Trust::Pass without = env.trust.verifyPass(file, false);
  if (!without.err) {
    takeChain(without, check);
    check.err = judgeChain(without, true);
    check.offline = !check.err;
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
