#pragma once
// Authenticode check of an installer before it runs, and the name of whoever signed it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/installer_file.h"
#include "core/error.h"
#include "core/log.h"

namespace darvia {

// The seam to Windows' trust verification (acquire/trust_win.cpp).
class Trust {
 public:
  virtual ~Trust() = default;
  struct Pass {
    Error err;           // none when the file is trusted, otherwise the returned status
    std::string signer;  // the signer of the signature this pass checked; empty when there is none
    // SHA-1 thumbprints (40 uppercase hex digits) of the signer's chain, the signing certificate
    // first and the root last; empty when there is no chain.
    std::vector<std::string> chain{};
    // The chain ends in a root of the machine's own Root store (not one only the user trusts).
    bool machineRoot = false;
    std::string issuer{};  // the subject name of the chain's second certificate, the signer's CA
  };
  // One WinVerifyTrustEx pass (generic verify, no UI) over the held file's handle, with revocation
  // checking of the whole chain or without any. The signer is read from the verified signature's
  // signer chain, never from certificates merely embedded in the file, which anyone can add to.
  virtual Pass verifyPass(const InstallerFile& file, bool revocation) = 0;
};

// Windows' own trust verification (Windows builds only).
Trust& realTrust();

struct SignatureEnv {
  Trust& trust;
  Log& log;
};

struct SignatureCheck {
  std::string signer;        // of the checked signature, whatever the verification gives; may be empty
  bool offline = false;      // revocation could not be checked; the check without it passed
  Error err;                 // none when the signature is accepted; else the check with revocation's failure
  std::string thumbprint{};  // SHA-1 of the signing certificate; empty when there is none
  std::string issuer{};      // the name of the CA that issued it; empty when there is none
  std::string issuerThumbprint{};  // that CA's SHA-1
};

// Verifies with revocation checking and, when that fails (logged) only because revocation could not
// be checked (revocationUncheckable), once more without; see SignatureCheck. Any other failure of
// the first pass, a revoked certificate first of all, is the check's failure. A chain that Windows
// accepts still fails when its root is not in the machine's own store, and a check without
// revocation fails when a certificate of the chain is on the list of known revoked signers.
SignatureCheck verifySignature(const SignatureEnv& env, const InstallerFile& file);

// The failure says only that revocation could not be checked: CRYPT_E_REVOCATION_OFFLINE,
// CRYPT_E_NO_REVOCATION_CHECK or CERT_E_REVOCATION_FAILURE.
bool revocationUncheckable(const Error& failure);

// WINTRUST_DATA's fdwRevocationChecks for one verification pass: WTD_REVOKE_WHOLECHAIN (1) for the
// pass with revocation checking, WTD_REVOKE_NONE (0) for the pass without.
std::uint32_t revocationChecks(bool revocation);

}  // namespace darvia
