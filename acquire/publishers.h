#pragma once
// The publishers a deployment accepts, and the signing certificates known to be revoked.
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

// Who signed an installer: the signing certificate's subject name and SHA-1 thumbprint, and the
// same of the certificate that issued it (the next one up the verified chain).
struct Publisher {
  std::string_view name, thumbprint, issuer, issuerThumbprint;
};

// True when one of the entries of `expected` names the signer: an entry of 40 hex digits (blanks
// and colons between them allowed, any case) is the signing certificate's SHA-1 thumbprint; any
// other entry is "name | issuing CA", both whole and exact, the CA given by its name or by its
// SHA-1 thumbprint. A name alone names nobody: anyone can buy a certificate in any company's name
// from some CA the machine trusts, and so a name is only as good as the CA that vouches for it.
bool isExpectedPublisher(const std::vector<std::string>& expected, const Publisher& who);

// The list as the setting writes it: entries separated by ';', blanks around each removed, empty
// entries dropped.
std::vector<std::string> splitPublishers(std::string_view setting);

// A thumbprint as 40 uppercase hex digits, blanks and colons removed; empty when it is no
// thumbprint.
std::string normalThumbprint(std::string_view text);

// A signing certificate publicly known to be revoked.
struct RevokedSigner {
  const char* thumbprint;  // SHA-1, 40 uppercase hex digits
  const char* what;        // whose certificate, and where its revocation was reported
};
const std::vector<RevokedSigner>& knownRevokedSigners();
// The list's entry for one of the thumbprints; null when none is on it.
const RevokedSigner* findRevokedSigner(const std::vector<std::string>& thumbprints);

}  // namespace darvia
