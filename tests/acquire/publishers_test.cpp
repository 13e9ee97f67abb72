/*
 * Checks who counts as an expected publisher of a signed installer. A table of cases feeds
 * isExpectedPublisher one signer with its thumbprint and issuer; an expected entry is either a
 * thumbprint or a name, a bar and the CA that must have issued the certificate. Plain tests cover
 * splitting the setting's text into entries and looking up revoked signers.
 */
#include "acquire/publishers.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

// Serves both as the signer's thumbprint in the table and as the listed entry RevokedSigners looks
// up, so another value here breaks that test.
const std::string kThumb = "A1F862FCF587F99320D14368186428E8E3489E8F";

const std::string kCa = "B2C3D4E5F60718293A4B5C6D7E8F901234567890";

// The trailing members have defaults, so a row that stops early expects refusal and is issued by
// the Certum CA with kCa. Changing the issuer means writing out accepted as well, as
// sameNameFromAnotherCa does.
struct PublisherCase {
  const char* name;
  std::vector<std::string> expected;
  std::string signer, thumbprint;
  bool accepted = false;
  std::string issuer = "Certum Code Signing 2021 CA", issuerThumbprint = kCa;
};
void PrintTo(const PublisherCase& c, std::ostream* os) { *os << c.name; }

class ExpectedPublisher : public ::testing::TestWithParam<PublisherCase> {};

TEST_P(ExpectedPublisher, MatchesByThumbprintOrByNameWithItsCa) {
  const auto& c = GetParam();
  EXPECT_EQ(isExpectedPublisher(c.expected, {c.signer, c.thumbprint, c.issuer, c.issuerThumbprint}),
            c.accepted);
}

// An empty CA part must not equal an issuer left empty, and a thumbprint entry must not match a
// signer who has that text as a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedPublisher,
    ::testing::Values(
        PublisherCase{"emptyListNamesNobody", {}, "Chiunque", kThumb},
        // Anyone can get a certificate in another's name from some CA the machine trusts.
        PublisherCase{"nameAloneNamesNobody", {"Purslane Ltd"}, "Purslane Ltd", kThumb},
        PublisherCase{"nameWithCaName",
                      {"Altro | X", "Purslane Ltd | Certum Code Signing 2021 CA"},
                      "Purslane Ltd",
                      kThumb,
                      true},
        PublisherCase{"nameWithCaThumbprint",
                      {" Purslane Ltd |b2:c3:d4:e5 f60718293a4b5c6d7e8f901234567890 "},
                      "Purslane Ltd",
                      kThumb,
                      true},
        PublisherCase{"sameNameFromAnotherCa",
                      {"Purslane Ltd | Certum Code Signing 2021 CA"},
                      "Purslane Ltd",
                      kThumb,
                      false,
                      "Cheap CA"},
        PublisherCase{
            "sameNameFromAnotherCaThumbprint", {"Purslane Ltd | " + kThumb}, "Purslane Ltd", kThumb},
        PublisherCase{"noCaKnown", {"Purslane Ltd | " + kCa}, "Purslane Ltd", kThumb, false, "", ""},
        PublisherCase{"emptyCaNamesNobody", {"Purslane Ltd |"}, "Purslane Ltd", kThumb, false, ""},
        PublisherCase{
            "nameCaseCounts", {"purslane ltd | Certum Code Signing 2021 CA"}, "Purslane Ltd", kThumb},
        PublisherCase{"nameIsWhole", {"Purslane | Certum Code Signing 2021 CA"}, "Purslane Ltd", kThumb},
        PublisherCase{"thumbprintAnyCaseAndSpacing",
                      {"a1:f8:62:fc f587f99320d14368186428e8e3489e8f"},
                      "X",
                      kThumb,
                      true},
        PublisherCase{"otherThumbprint", {"0000000000000000000000000000000000000000"}, "X", kThumb},
        PublisherCase{"thumbprintIsNotAName", {kThumb}, kThumb, ""},
        PublisherCase{"noSignerMatchesNoName", {"|"}, "", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PublisherSetting, SplitsOnSemicolonsAndTrims) {
  EXPECT_EQ(splitPublishers(""), std::vector<std::string>{});
  EXPECT_EQ(splitPublishers("  ;; "), std::vector<std::string>{});
  // Trimming touches the ends of an entry alone: the space inside A1F8 62FC and the comma in Foo,
  // Inc. both stay.
  EXPECT_EQ(splitPublishers(" Purslane Ltd ; A1F8 62FC ;Foo, Inc."),
            (std::vector<std::string>{"Purslane Ltd", "A1F8 62FC", "Foo, Inc."}));
}

TEST(RevokedSigners, ListHoldsRustDesksRevokedCertificate) {
  // The match sits second and in lower case, so the search has to go past the first thumbprint and
  // ignore case.
  const RevokedSigner* found = findRevokedSigner({"00", "a1f862fcf587f99320d14368186428e8e3489e8f"});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->thumbprint), kThumb);
  EXPECT_EQ(findRevokedSigner({"0000000000000000000000000000000000000000"}), nullptr);
  EXPECT_EQ(findRevokedSigner({}), nullptr);
}

}  // namespace
}  // namespace darvia
