// The program signed by scripts/sign.sh (tests/release/signing_fixture.py prepares the files):
// Windows' trust verification accepts it with the test root trusted, it is signed with SHA-256,
// and it differs from the unsigned build only in the parts an Authenticode signature occupies.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture_path_win.h"

namespace {

std::string fixtureFile(const std::string& name) {
  const std::string dir = darvia::testing::fixtureFolder("DARVIA_RELEASE_FIXTURE");
  return dir.empty() ? std::string() : dir + "\\" + name;
}

std::vector<unsigned char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

struct Verdict {
  LONG trust = 0;
  DWORD chainErrors = 0;            // the signer's chain: CERT_TRUST_* error bits
  std::vector<unsigned char> root;  // the chain's root certificate, DER
  std::string digestOid;            // the signer's digest algorithm
  std::wstring signer;              // the signer certificate's display name
};

Verdict verify(const std::string& path) {
  Verdict v;
  const std::wstring wide(path.begin(), path.end());
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wide.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;  // a test root has no revocation list
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  v.trust = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData)) {
    if (CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0)) {
      if (signer->psSigner != nullptr && signer->psSigner->HashAlgorithm.pszObjId != nullptr)
        v.digestOid = signer->psSigner->HashAlgorithm.pszObjId;
      if (const CERT_CHAIN_CONTEXT* chain = signer->pChainContext; chain != nullptr && chain->cChain > 0) {
        v.chainErrors = chain->TrustStatus.dwErrorStatus;
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        if (simple->cElement > 0) {
          const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
          v.root.assign(root->pbCertEncoded, root->pbCertEncoded + root->cbCertEncoded);
          const CERT_CONTEXT* leaf = simple->rgpElement[0]->pCertContext;
          wchar_t name[256] = {};
          CertGetNameStringW(leaf, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
          v.signer = name;
        }
      }
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return v;
}

class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DARVIA_RELEASE_FIXTURE"), nullptr)
        << "run through ctest (fixture release_signing)";
  }
};

// Signed with a key file, and with a key that never left its (SoftHSM) token, time-stamped.
TEST_F(SigningTest, SignedBuildVerifiesWithTheTestRootTrusted) {
  const struct {
    const char* file;
    const wchar_t* signer;
  } cases[] = {{"signed.exe", L"Darvia Test Publisher"}, {"token.exe", L"Darvia Test Token Publisher"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Verdict v = verify(fixtureFile(c.file));
    EXPECT_EQ(v.trust, 0) << std::hex << v.trust;
    EXPECT_EQ(v.chainErrors, static_cast<DWORD>(CERT_TRUST_NO_ERROR)) << std::hex << v.chainErrors;
    EXPECT_EQ(v.root, readAll(fixtureFile("ca.der")));
    EXPECT_EQ(v.digestOid, "2.16.840.1.101.3.4.2.1");  // SHA-256
    EXPECT_EQ(v.signer, c.signer);
  }
}

TEST_F(SigningTest, RootThatIsNotTrustedIsReported) {
  const Verdict v = verify(fixtureFile("untrusted.exe"));
  EXPECT_EQ(v.signer, L"Darvia Untrusted Publisher");
  EXPECT_NE(v.chainErrors & CERT_TRUST_IS_UNTRUSTED_ROOT, 0u) << std::hex << v.chainErrors;
}

TEST_F(SigningTest, ChangedOrUnsignedFilesFail) {
  const struct {
    const char* file;
    LONG want;
  } cases[] = {
      {"tampered.exe", static_cast<LONG>(TRUST_E_BAD_DIGEST)},
      {"unsigned.exe", static_cast<LONG>(TRUST_E_NOSIGNATURE)},
      {"removed.exe", static_cast<LONG>(TRUST_E_NOSIGNATURE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(verify(fixtureFile(c.file)).trust, c.want) << std::hex << verify(fixtureFile(c.file)).trust;
  }
}

// Where a PE32+ file keeps what an Authenticode signature changes: the header checksum and the
// certificate table's directory entry (offset and size).
struct PeLayout {
  std::size_t checksum = 0, securityEntry = 0;
  std::uint32_t tableOffset = 0, tableSize = 0;
};

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

PeLayout layoutOf(const std::vector<unsigned char>& b) {
  PeLayout l;
  if (b.size() < 0x40) return l;
  const std::size_t optional = u32(b, 0x3C) + 24;  // "PE\0\0" and the file header
  if (optional + 152 > b.size() || (b[optional] | b[optional + 1] << 8) != 0x20B) return l;
  l.checksum = optional + 64;
  l.securityEntry = optional + 112 + IMAGE_DIRECTORY_ENTRY_SECURITY * 8;
  l.tableOffset = u32(b, l.securityEntry);
  l.tableSize = u32(b, l.securityEntry + 4);
  return l;
}

// The offsets in [0, size of `unsigned`) where `other` differs, outside the checksum and the
// certificate table entry.
std::vector<std::size_t> differencesOutsideSignature(const std::vector<unsigned char>& unsignedFile,
                                                     const std::vector<unsigned char>& other) {
  const PeLayout l = layoutOf(unsignedFile);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < unsignedFile.size(); ++i) {
    const bool excluded =
        (i >= l.checksum && i < l.checksum + 4) || (i >= l.securityEntry && i < l.securityEntry + 8);
    if (!excluded && (i >= other.size() || other[i] != unsignedFile[i])) at.push_back(i);
  }
  return at;
}

TEST_F(SigningTest, SignedFileDiffersFromTheBuildOnlyByItsSignature) {
  const std::vector<unsigned char> unsignedFile = readAll(fixtureFile("unsigned.exe"));
  const std::vector<unsigned char> signedFile = readAll(fixtureFile("signed.exe"));
  ASSERT_GT(unsignedFile.size(), 0x400u);
  const PeLayout before = layoutOf(unsignedFile), after = layoutOf(signedFile);
  ASSERT_NE(before.checksum, 0u) << "unsigned.exe is no PE32+ file";
  EXPECT_EQ(before.tableOffset, 0u);
  EXPECT_EQ(before.tableSize, 0u);

  EXPECT_EQ(differencesOutsideSignature(unsignedFile, signedFile), std::vector<std::size_t>{});
  // After the build's bytes: zeros up to the 8-byte aligned certificate table, which ends the file.
  EXPECT_EQ(after.tableOffset, (unsignedFile.size() + 7) / 8 * 8);
  EXPECT_EQ(static_cast<std::size_t>(after.tableOffset) + after.tableSize, signedFile.size());
  for (std::size_t i = unsignedFile.size(); i < after.tableOffset && i < signedFile.size(); ++i) {
    EXPECT_EQ(signedFile[i], 0) << "padding byte at " << i;
  }

  // osslsigncode's own removal gives the build back, up to the header checksum and the zero padding
  // to the 8-byte boundary that signing added (it stays when the build's size was not a multiple).
  const std::vector<unsigned char> removed = readAll(fixtureFile("removed.exe"));
  EXPECT_EQ(removed.size(), (unsignedFile.size() + 7) / 8 * 8);
  EXPECT_EQ(differencesOutsideSignature(unsignedFile, removed), std::vector<std::size_t>{});
  for (std::size_t i = unsignedFile.size(); i < removed.size(); ++i) {
    EXPECT_EQ(removed[i], 0) << "padding byte at " << i;
  }
}

}  // namespace
