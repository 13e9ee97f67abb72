/*
 * Reduces a signature check, the expected publishers and a release digest to one verdict, where
 * the order of the tests decides.
 */
#include "acquire/installer_trust.h"

#include "acquire/publishers.h"

namespace darvia {

bool expectedSigner(const std::vector<std::string>& expected, const SignatureCheck& sig) {
  return isExpectedPublisher(expected, {sig.signer, sig.thumbprint, sig.issuer, sig.issuerThumbprint});
}

bool needsDigest(const SignatureCheck& sig, bool listed) { return !sig.err && !listed; }

InstallerVerdict judgeInstaller(const SignatureCheck& sig, bool listed, bool anyPublisher, bool downloaded,
                                const DigestCheck& digest) {
  if (sig.err) return InstallerVerdict::invalidSignature;
  // A listed publisher is enough by itself, so a differing digest counts only for an unlisted
  // signer.
  if (listed || digest.state == DigestCheck::State::matches) return InstallerVerdict::run;
  if (digest.state == DigestCheck::State::differs) return InstallerVerdict::notReleased;
  // Only an unknown digest gets this far, so a download never runs here against a differing one.
  if (downloaded && anyPublisher && !sig.offline) return InstallerVerdict::run;
  return anyPublisher ? InstallerVerdict::unverified : InstallerVerdict::unexpectedPublisher;
}

}  // namespace darvia
