#include "acquire/signature.h"

#include <gtest/gtest.h>

#include "tests/support/fake_system.h"

namespace darvia {
namespace {

using testing::FakeSystem;

class FakeTrust final : public Trust {
 public:
  Error withRevocation, withoutRevocation;
  std::string signer = "Purslane Ltd";
  std::vector<std::string> calls;

  Error verifyPass(const std::u16string& path, bool revocation) override {
    calls.push_back(std::string(revocation ? "pass1 " : "pass2 ") + utf8(path));
    return revocation ? withRevocation : withoutRevocation;
  }
  std::string signerName(const std::u16string& path) override {
    calls.push_back("signer " + utf8(path));
    return signer;
  }

 private:
  static std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
};

class VerifySignature : public ::testing::Test {
 protected:
  VerifySignature() { log.open(); }
  SignatureCheck check(std::string_view path) { return verifySignature({trust, log}, path); }
  std::string logText() { return sys.content(log.path()); }

  FakeSystem sys;
  Log log{sys};
  FakeTrust trust;
};

TEST_F(VerifySignature, GoodSignatureNeedsOnePassAndLogsNothing) {
  const auto r = check("C:\\Stick\\rustdesk-1.4.2-x86_64.exe");
  EXPECT_EQ(r.signer, "Purslane Ltd");
  EXPECT_FALSE(r.offline);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(trust.calls, (std::vector<std::string>{"signer C:\\Stick\\rustdesk-1.4.2-x86_64.exe",
                                                   "pass1 C:\\Stick\\rustdesk-1.4.2-x86_64.exe"}));
  EXPECT_EQ(logText().find("verifica firma"), std::string::npos);
}

TEST_F(VerifySignature, RevocationUnreachableIsOffline) {
  trust.withRevocation = Error::windows(0x80092013, "revoca non verificabile");
  const auto r = check("C:\\x.exe");
  EXPECT_EQ(r.signer, "Purslane Ltd");
  EXPECT_TRUE(r.offline);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(trust.calls.back(), "pass2 C:\\x.exe");
  EXPECT_NE(logText().find("  verifica firma con controllo revoca: revoca non verificabile\r\n"),
            std::string::npos);
}

// The first pass checks revocation over the whole chain, the second checks none: as Windows reads
// them, the settings of the two passes in the order they run.
TEST_F(VerifySignature, PassesRunWithWholeChainThenWithoutRevocationChecks) {
  class Settings final : public Trust {
   public:
    std::vector<std::uint32_t> seen;
    Error verifyPass(const std::u16string&, bool revocation) override {
      seen.push_back(revocationChecks(revocation));
      return seen.size() == 1 ? Error::windows(0x80092013, "revoca non verificabile") : Error();
    }
    std::string signerName(const std::u16string&) override { return "Purslane Ltd"; }
  } settings;
  const auto r = verifySignature({settings, log}, "C:\\x.exe");
  EXPECT_TRUE(r.offline);
  EXPECT_EQ(settings.seen, (std::vector<std::uint32_t>{1, 0}));  // WTD_REVOKE_WHOLECHAIN, WTD_REVOKE_NONE
}

TEST_F(VerifySignature, BothPassesFailingReportThePassWithRevocation) {
  trust.withRevocation = Error::windows(0x800B0109, "radice non attendibile");
  trust.withoutRevocation = Error::windows(0x800B0109, "seconda");
  trust.signer = "Someone";
  const auto r = check("C:\\x.exe");
  EXPECT_EQ(r.signer, "Someone");  // shown even though the check failed
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(r.err.message(), "radice non attendibile");
  EXPECT_EQ(windowsCodeOf(r.err), 0x800B0109u);
  EXPECT_NE(logText().find("verifica firma con controllo revoca: radice non attendibile"), std::string::npos);
}

TEST_F(VerifySignature, UnsignedFileHasNoSigner) {
  trust.withRevocation = trust.withoutRevocation = Error::windows(0x800B0100, "nessuna firma");
  trust.signer = "";
  const auto r = check("C:\\x.exe");
  EXPECT_EQ(r.signer, "");
  EXPECT_FALSE(r.offline);
  EXPECT_EQ(windowsCodeOf(r.err), 0x800B0100u);
}

TEST_F(VerifySignature, UnconvertiblePathsNeverReachWindows) {
  for (const std::string& path : {std::string("C:\\a\0b.exe", 10), std::string("C:\\\xff.exe")}) {
    const auto r = check(path);
    EXPECT_TRUE(r.err);
    EXPECT_EQ(r.signer, "");
    EXPECT_FALSE(r.offline);
  }
  EXPECT_TRUE(trust.calls.empty());
}

TEST_F(VerifySignature, NonAsciiPathArrivesAsUtf16) {
  std::u16string seen;
  class Recorder final : public Trust {
   public:
    explicit Recorder(std::u16string& seen) : seen_(seen) {}
    Error verifyPass(const std::u16string& path, bool) override {
      seen_ = path;
      return {};
    }
    std::string signerName(const std::u16string&) override { return {}; }

   private:
    std::u16string& seen_;
  } recorder(seen);
  (void)verifySignature({recorder, log}, "C:\\Ünità\\😀.exe");
  EXPECT_EQ(seen, u"C:\\Ünità\\😀.exe");
}

TEST(ChooseSigner, FirstSubjectThatIssuesNothingInTheSet) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    Pairs certs;
    const char* signer;
  } cases[] = {
      {"empty store", {}, ""},
      {"chain in any order",
       {{"DigiCert Root", "DigiCert Root"},
        {"DigiCert CA", "DigiCert Root"},
        {"Purslane Ltd", "DigiCert CA"}},
       "Purslane Ltd"},
      {"self-issued only", {{"Me", "Me"}}, ""},
      {"every subject issues something", {{"A", "B"}, {"B", "A"}}, ""},
      {"two leaves: the first listed", {{"Leaf One", "CA"}, {"Leaf Two", "CA"}, {"CA", "CA"}}, "Leaf One"},
      {"empty subjects skipped", {{"", "CA"}, {"Leaf", "CA"}}, "Leaf"},
      {"empty issuer counts as an issuer", {{"", ""}, {"Leaf", ""}}, "Leaf"},
      {"case counts", {{"purslane ltd", "CA"}, {"CA", "Purslane Ltd"}}, "purslane ltd"},
      {"whole texts only", {{"Purslane", "CA"}, {"CA", "Purslane Ltd"}}, "Purslane"},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseSigner(c.certs), c.signer) << c.what;
}

}  // namespace
}  // namespace darvia
