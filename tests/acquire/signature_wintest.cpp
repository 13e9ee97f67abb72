#include <gtest/gtest.h>

#include "acquire/download_files.h"
#include "acquire/hash.h"
#include "acquire/signature.h"
#include "tests/acquire/fixture_win.h"

namespace darvia {
namespace {

using testing::fixtureDir;
using testing::fixtureFile;
using testing::fixtureText;

// Files signed at test time by https_fixture.py with "Darvia Test Signer", whose certificate the
// test CA issued (both certificates are embedded in the signature).
class SignatureOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fixtureDir().empty()) << "the signed test files are missing (ctest makes them)";
  }
  // Holds the file as the run does and checks it through the held handle.
  SignatureCheck check(const std::string& path) {
    auto held = realDownloadFiles().holdInstaller(path);
    if (!held.ok()) return SignatureCheck{{}, false, held.err, {}};
    return verifySignature({realTrust(), log}, *held.value);
  }

  Log log{realSystem()};  // left closed
};

TEST_F(SignatureOnDisk, ValidSignatureGivesItsSigner) {
  const auto r = check(fixtureFile("signed.exe"));
  EXPECT_FALSE(r.err) << r.err.message();
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.signer, "Darvia Test Signer");
}

// Wine accepts both chains (it even accepts a root it does not know); the program accepts neither:
// only a root of the machine's own store counts.
TEST_F(SignatureOnDisk, RootOutsideTheMachinesStoreIsNotVerified) {
  for (const char* name : {"user-root.exe", "unknown-root.exe"}) {
    SCOPED_TRACE(name);
    const auto r = check(fixtureFile(name));
    EXPECT_EQ(r.err.message(),
              "la firma termina in un certificato radice di cui si fida solo l'utente, non il computer");
    EXPECT_EQ(r.signer, "Darvia Test Signer");
    EXPECT_FALSE(r.offline);
  }
}

// The thumbprint is the signing certificate's: the SHA-1 of its DER form, in uppercase hex.
TEST_F(SignatureOnDisk, ThumbprintIsTheSigningCertificatesSha1) {
  const auto r = check(fixtureFile("signed.exe"));
  ASSERT_EQ(r.thumbprint.size(), 40u);
  EXPECT_EQ(r.thumbprint, fixtureText("signer.sha1"));
}

TEST_F(SignatureOnDisk, UnsignedFileFailsWithoutSigner) {
  const auto r = check(fixtureFile("unsigned.exe"));
  EXPECT_EQ(windowsCodeOf(r.err), 0x800B0100u);  // TRUST_E_NOSIGNATURE
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.signer, "");
}

// The signer comes from the signature that was verified: one whose digest no longer matches
// names nobody.
TEST_F(SignatureOnDisk, ChangedByteFailsAndNamesNoSigner) {
  const auto r = check(fixtureFile("tampered.exe"));
  EXPECT_TRUE(r.err);
  EXPECT_EQ(windowsCodeOf(r.err), 0x80096010u);  // TRUST_E_BAD_DIGEST
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.signer, "");
}

// A download with a published digest is hashed first and then signature-checked through the same
// held handle: the check reads the file from its first byte however far the digest read.
TEST_F(SignatureOnDisk, DigestThenSignatureReadTheSameBytes) {
  auto held = realDownloadFiles().holdInstaller(fixtureFile("signed.exe"));
  ASSERT_TRUE(held.ok()) << held.err.message();
  auto whole = realSystem().readFile(fixtureFile("signed.exe"));
  ASSERT_TRUE(whole.ok());
  for (int round = 0; round < 2; ++round) {
    auto digest = held.value->sha256Hex();
    ASSERT_TRUE(digest.ok()) << digest.err.message();
    EXPECT_EQ(digest.value, sha256Hex(whole.value).value);
    LARGE_INTEGER at{};
    ASSERT_TRUE(SetFilePointerEx(static_cast<HANDLE>(held.value->nativeHandle()), LARGE_INTEGER{}, &at,
                                 FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, 0) << "the digest left the file pointer at " << at.QuadPart;
    const auto r = verifySignature({realTrust(), log}, *held.value);
    EXPECT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.signer, "Darvia Test Signer");
  }
  // Even with the pointer left at the end by someone else, the check reads from the start.
  LARGE_INTEGER end{};
  ASSERT_TRUE(
      SetFilePointerEx(static_cast<HANDLE>(held.value->nativeHandle()), LARGE_INTEGER{}, &end, FILE_END));
  const auto r = verifySignature({realTrust(), log}, *held.value);
  EXPECT_FALSE(r.err) << r.err.message();
}

TEST_F(SignatureOnDisk, MissingFileFails) {
  const auto r = check(fixtureFile("missing.exe"));
  EXPECT_TRUE(r.err);
  EXPECT_EQ(r.signer, "");
}

}  // namespace
}  // namespace darvia
