/*
 * Checks how the signature, the expected publishers and the release's digest combine into one
 * verdict on an installer, and how a signer is matched against the expected entries. Each row of
 * the table is one combination, put through needsDigest and then judgeInstaller. The digest's
 * state is handed in ready made, so nothing is hashed or fetched here.
 */
#include "acquire/installer_trust.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

using State = DigestCheck::State;
using V = InstallerVerdict;

struct VerdictCase {
  const char* name;
  // No row sets both listed and anyPublisher: with no expected publishers set, there is no entry a
  // signer could match.
  bool signatureHolds, offline, listed, anyPublisher, downloaded;
  State digest;
  V verdict;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, RunsOnlyWhatTheReleaseOrAnExpectedPublisherVouchesFor) {
  const auto& c = GetParam();
  SignatureCheck sig{"Purslane Ltd", c.offline, c.signatureHolds ? Error{} : Error::msg("firma non valida")};
  // A digest is worth getting only while it can change the verdict: a failed signature is refused
  // even when the digest matches, and a listed publisher runs without one.
  EXPECT_EQ(needsDigest(sig, c.listed), c.signatureHolds && !c.listed);
  // With an unknown digest and no expected publishers, the file's origin decides:
  // downloadWithoutDigest runs, the same values with downloaded false give unverified, and so does
  // the download once offline is true.
  EXPECT_EQ(judgeInstaller(sig, c.listed, c.anyPublisher, c.downloaded, {c.digest}), c.verdict);
}

// signature holds, offline, listed, no expected publishers set, downloaded, digest -> verdict
INSTANTIATE_TEST_SUITE_P(
    Cases, Verdict,
    ::testing::Values(
        // A file beside the program, signed by anyone, with the shipped settings.
        VerdictCase{"localSignedByAnyoneNoNetwork", true, false, false, true, false, State::unknown,
                    V::unverified},
        VerdictCase{"localWithReleasesDigest", true, false, false, true, false, State::matches, V::run},
        VerdictCase{"localOtherThanTheRelease", true, false, false, true, false, State::differs,
                    V::notReleased},
        VerdictCase{"localExpectedPublisher", true, false, true, false, false, State::unknown, V::run},
        VerdictCase{"localOtherPublisherNoNetwork", true, false, false, false, false, State::unknown,
                    V::unexpectedPublisher},
        VerdictCase{"localOtherPublisherWithDigest", true, false, false, false, false, State::matches,
                    V::run},
        // Revocation not checkable (revocation hosts blocked): something else must vouch.
        VerdictCase{"offlineExpectedPublisher", true, true, true, false, false, State::unknown, V::run},
        VerdictCase{"offlineWithDigest", true, true, false, true, false, State::matches, V::run},
        VerdictCase{"offlineDownloadWithoutDigest", true, true, false, true, true, State::unknown,
                    V::unverified},
        VerdictCase{"downloadWithDigest", true, false, false, true, true, State::matches, V::run},
        VerdictCase{"downloadWithoutDigest", true, false, false, true, true, State::unknown, V::run},
        VerdictCase{"downloadOtherPublisherWithoutDigest", true, false, false, false, true, State::unknown,
                    V::unexpectedPublisher},
        // A signature that fails is never vouched for, by a digest or by a name.
        VerdictCase{"invalidSignature", false, false, false, true, false, State::matches,
                    V::invalidSignature},
        VerdictCase{"invalidSignatureListed", false, false, true, false, true, State::matches,
                    V::invalidSignature}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExpectedSigner, ReadsTheSignersCa) {
  SignatureCheck sig{"Purslane Ltd",
                     false,
                     {},
                     "1111111111111111111111111111111111111111",
                     "Purslane CA",
                     "2222222222222222222222222222222222222222"};
  // The part after the bar may be the CA's name or its long value; the signer's own long value is
  // enough alone.
  EXPECT_TRUE(expectedSigner({"Purslane Ltd | Purslane CA"}, sig));
  EXPECT_TRUE(expectedSigner({"Purslane Ltd | 2222222222222222222222222222222222222222"}, sig));
  EXPECT_TRUE(expectedSigner({"1111111111111111111111111111111111111111"}, sig));
  EXPECT_FALSE(expectedSigner({"Purslane Ltd | Other CA"}, sig));
  // The signer's name without a CA is not enough, since another CA could certify the same name.
  EXPECT_FALSE(expectedSigner({"Purslane Ltd"}, sig));
  EXPECT_FALSE(expectedSigner({}, sig));
}

}  // namespace
}  // namespace darvia
