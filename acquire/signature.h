#pragma once
// Authenticode check of an installer before it runs, and the name of whoever signed it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/log.h"

namespace darvia {

// The seam to Windows' trust verification (acquire/trust_win.cpp). Paths are UTF-16 without NUL.
class Trust {
 public:
  virtual ~Trust() = default;
  // One WinVerifyTrustEx pass (generic verify, no UI), with revocation checking of the whole chain
  // or without any; its state is closed before returning. No error when the file is trusted,
  // otherwise the returned status as a Windows error.
  virtual Error verifyPass(const std::u16string& path, bool revocation) = 0;
  // The signer read from the certificates embedded in the file (chooseSigner over their subject
  // and issuer names); empty on any failure.
  virtual std::string signerName(const std::u16string& path) = 0;
};

// Windows' own trust verification (Windows builds only).
Trust& realTrust();

struct SignatureEnv {
  Trust& trust;
  Log& log;
};

struct SignatureCheck {
  std::string signer;    // shown whatever the verification gives; may be empty
  bool offline = false;  // only the check without revocation passed
  Error err;             // none when the signature is accepted; else the check with revocation's failure
};

// Reads the signer, then verifies with revocation checking and, when that fails (logged), once more
// without; see SignatureCheck.
SignatureCheck verifySignature(const SignatureEnv& env, std::string_view path);

// WINTRUST_DATA's fdwRevocationChecks for one verification pass: WTD_REVOKE_WHOLECHAIN (1) for the
// pass with revocation checking, WTD_REVOKE_NONE (0) for the pass without.
std::uint32_t revocationChecks(bool revocation);

// The first non-empty subject, in list order, that is not the issuer of any certificate of the set
// (exact comparison); empty when there is none. Pairs are (subject, issuer) in the store's order.
std::string chooseSigner(const std::vector<std::pair<std::string, std::string>>& subjectIssuer);

}  // namespace darvia
