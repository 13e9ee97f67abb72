#pragma once
// The publishers a deployment accepts, and the signing certificates known to be revoked.
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

// True when `expected` is empty, or one of its entries names the signer: an entry of 40 hex digits
// (blanks and colons between them allowed, any case) is a certificate's SHA-1 thumbprint and is
// compared with `thumbprint`; any other entry is compared with the signer's name, whole and exact.
bool isExpectedPublisher(const std::vector<std::string>& expected, std::string_view signer,
                         std::string_view thumbprint);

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
