#include "acquire/signature.h"

#include <gtest/gtest.h>

#include "tests/acquire/fake_download.h"
#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeSystem;

class FakeTrust final : public Trust {
 public:
  Error withRevocation, withoutRevocation;
  std::string signer = "Purslane Ltd", offlineSigner = "Purslane Ltd";
  std::vector<std::string> chain{"1111111111111111111111111111111111111111",
                                 "2222222222222222222222222222222222222222"};
  bool machineRoot = true;
  std::vector<std::string> calls;

  Pass verifyPass(const InstallerFile& file, bool revocation) override {
    calls.push_back(std::string(revocation ? "pass1 " : "pass2 ") + file.finalPath());
    if (revocation) return {withRevocation, signer, chain, machineRoot};
    return {withoutRevocation, offlineSigner, chain, machineRoot};
  }
};

class VerifySignature : public ::testing::Test {
 protected:
  VerifySignature() { log.open(); }
  SignatureCheck check(const std::string& path) {
    const testing::FakeInstallerFile file(path, path, "MZ");
    return verifySignature({trust, log}, file);
  }
  std::string logText() { return sys.content(log.path()); }

  FakeSystem sys;
  Log log{sys};
  FakeTrust trust;
};

TEST_F(VerifySignature, GoodSignatureNeedsOnePassAndLogsNothing) {
  const auto r = check("C:\\Stick\\rustdesk-1.4.2-x86_64.msi");
  EXPECT_EQ(r.signer, "Purslane Ltd");
  EXPECT_FALSE(r.offline);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(trust.calls, (std::vector<std::string>{"pass1 C:\\Stick\\rustdesk-1.4.2-x86_64.msi"}));
  EXPECT_EQ(logText().find("verifica firma"), std::string::npos);
}

// Only the three codes that say revocation could not be checked lead to the pass without it.
TEST_F(VerifySignature, RevocationUnreachableIsOffline) {
  for (const std::uint32_t code : {0x80092013u, 0x80092012u, 0x800B010Eu}) {
    SCOPED_TRACE(code);
    trust.calls.clear();
    trust.withRevocation = Error::windows(code, "revoca non verificabile");
    trust.signer = "";  // the failed pass may not get as far as the signer
    const auto r = check("C:\\x.exe");
    EXPECT_EQ(r.signer, "Purslane Ltd");  // from the pass that accepted the signature
    EXPECT_TRUE(r.offline);
    EXPECT_FALSE(r.err);
    EXPECT_EQ(trust.calls.back(), "pass2 C:\\x.exe");
  }
  EXPECT_NE(logText().find("  verifica firma con controllo revoca: revoca non verificabile\r\n"),
            std::string::npos);
}

// A revoked certificate (RustDesk's own signer up to 1.4.4 was revoked), a broken signature, an
// untrusted root or an unsigned file fails with the first pass's code: the pass without
// revocation, which would accept a revoked signature, never runs.
TEST_F(VerifySignature, AnyOtherFailureWithRevocationIsTheResult) {
  const std::uint32_t codes[] = {
      0x800B010Cu,  // CERT_E_REVOKED
      0x80096010u,  // TRUST_E_BAD_DIGEST
      0x800B0109u,  // CERT_E_UNTRUSTEDROOT
      0x800B0100u,  // TRUST_E_NOSIGNATURE
      0x800B0101u,  // CERT_E_EXPIRED
  };
  for (const std::uint32_t code : codes) {
    SCOPED_TRACE(code);
    trust.calls.clear();
    trust.withRevocation = Error::windows(code, "rifiutata");
    trust.signer = "RustDesk Ltd";
    const auto r = check("C:\\x.exe");
    EXPECT_EQ(windowsCodeOf(r.err), code);
    EXPECT_FALSE(r.offline);
    EXPECT_EQ(r.signer, "RustDesk Ltd");  // still shown with the question
    EXPECT_EQ(trust.calls, std::vector<std::string>{"pass1 C:\\x.exe"});
  }
  EXPECT_FALSE(revocationUncheckable(Error::msg("senza codice")));
}

// The first pass checks revocation over the whole chain, the second checks none: as Windows reads
// them, the settings of the two passes in the order they run.
TEST_F(VerifySignature, PassesRunWithWholeChainThenWithoutRevocationChecks) {
  class Settings final : public Trust {
   public:
    std::vector<std::uint32_t> seen;
    Pass verifyPass(const InstallerFile&, bool revocation) override {
      seen.push_back(revocationChecks(revocation));
      if (seen.size() == 1) return {Error::windows(0x80092013, "revoca non verificabile"), "", {}, true};
      return {Error(), "Purslane Ltd", {}, true};
    }
  } settings;
  const testing::FakeInstallerFile file("C:\\x.exe", "C:\\x.exe", "MZ");
  const auto r = verifySignature({settings, log}, file);
  EXPECT_TRUE(r.offline);
  EXPECT_EQ(settings.seen, (std::vector<std::uint32_t>{1, 0}));  // WTD_REVOKE_WHOLECHAIN, WTD_REVOKE_NONE
}

// Windows accepts a chain whose root the current user alone trusts (the user's Root store, which
// the user's programs can add to): that counts as not verified, with or without revocation data.
TEST_F(VerifySignature, RootOnlyTheUserTrustsIsNotVerified) {
  trust.machineRoot = false;
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    trust.withRevocation = offline ? Error::windows(0x80092013, "revoca non verificabile") : Error();
    const auto r = check("C:\\x.exe");
    EXPECT_EQ(r.err.message(),
              "la firma termina in un certificato radice di cui si fida solo l'utente, non il computer");
    EXPECT_FALSE(r.offline);
    EXPECT_EQ(r.signer, "Purslane Ltd");
  }
}

// The signing certificate's thumbprint comes with the result, for the expected publishers.
TEST_F(VerifySignature, ThumbprintIsTheSigningCertificates) {
  EXPECT_EQ(check("C:\\x.exe").thumbprint, "1111111111111111111111111111111111111111");
  trust.chain.clear();
  EXPECT_EQ(check("C:\\x.exe").thumbprint, "");
}

// RustDesk's certificate revoked in December 2025 (releases up to 1.4.4): when revocation can't
// be checked, a chain holding it is not verified; with revocation checked, Windows itself says so.
TEST_F(VerifySignature, KnownRevokedSignerWithoutRevocationDataIsNotVerified) {
  trust.withRevocation = Error::windows(0x80092013, "revoca non verificabile");
  for (const char* where : {"signer", "issuer"}) {
    SCOPED_TRACE(where);
    trust.chain = {"1111111111111111111111111111111111111111", "2222222222222222222222222222222222222222"};
    trust.chain[std::string(where) == "signer" ? 0 : 1] = "A1F862FCF587F99320D14368186428E8E3489E8F";
    const auto r = check("C:\\x.exe");
    EXPECT_FALSE(r.offline);
    EXPECT_EQ(
        r.err.message(),
        "revoca non verificabile senza rete, e la firma usa il certificato di firma di RustDesk revocato a "
        "dicembre 2025 (A1F862FCF587F99320D14368186428E8E3489E8F)");
  }
  trust.chain = {"1111111111111111111111111111111111111111"};
  const auto other = check("C:\\x.exe");
  EXPECT_FALSE(other.err);
  EXPECT_TRUE(other.offline);
}

TEST_F(VerifySignature, BothPassesFailingReportThePassWithRevocation) {
  trust.withRevocation = Error::windows(0x80092013, "revoca non verificabile");
  trust.withoutRevocation = Error::windows(0x800B0109, "seconda");
  trust.signer = "Someone";
  const auto r = check("C:\\x.exe");
  EXPECT_EQ(r.signer, "Someone");  // shown even though the check failed
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.err.message(), "revoca non verificabile");
  EXPECT_EQ(windowsCodeOf(r.err), 0x80092013u);
  EXPECT_EQ(trust.calls.size(), 2u);
  EXPECT_NE(logText().find("verifica firma con controllo revoca: revoca non verificabile"),
            std::string::npos);
}

TEST_F(VerifySignature, UnsignedFileHasNoSigner) {
  trust.withRevocation = trust.withoutRevocation = Error::windows(0x800B0100, "nessuna firma");
  trust.signer = "";
  const auto r = check("C:\\x.exe");
  EXPECT_EQ(r.signer, "");
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(windowsCodeOf(r.err), 0x800B0100u);
}

}  // namespace
}  // namespace darvia
