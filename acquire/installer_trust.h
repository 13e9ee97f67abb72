#pragma once
// Whether an installer whose signature was checked may run without asking the person at the
// screen: only when it is RustDesk's own file, vouched for by the SHA-256 that GitHub publishes for
// it in RustDesk's release, or by an expected publisher's signature.
#include <string>
#include <vector>

#include "acquire/signature.h"
#include "core/error.h"

namespace darvia {

// What RustDesk's release on GitHub says of the installer's SHA-256.
struct DigestCheck {
  enum class State { matches, differs, unknown };
  State state = State::unknown;
  Error why{};  // unknown: what kept the digest from being compared (no network, none published)
};

enum class InstallerVerdict {
  run,
  invalidSignature,     // the signature did not verify
  notReleased,          // its SHA-256 is not the one GitHub publishes for a file of that name
  unexpectedPublisher,  // expected publishers are set, the signer is none of them, no digest vouches
  unverified,           // no expected publishers are set and no digest vouches
};

// The signer, read as the expected publishers' entries name one (acquire/publishers.h).
bool expectedSigner(const std::vector<std::string>& expected, const SignatureCheck& sig);

// Whether the release's digest is worth asking for: the signature holds and no expected publisher
// vouches for the file.
bool needsDigest(const SignatureCheck& sig, bool listed);

// A signature that holds runs when an expected publisher made it or when the file's SHA-256 is the
// one GitHub publishes; a file downloaded from the release itself (over a connection held to the
// machine's roots) also runs with no expected publishers set, unless its signature's revocation
// could not be checked. Anything else is asked about.
InstallerVerdict judgeInstaller(const SignatureCheck& sig, bool listed, bool anyPublisher, bool downloaded,
                                const DigestCheck& digest);

}  // namespace darvia
