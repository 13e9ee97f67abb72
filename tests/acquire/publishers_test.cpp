#include "acquire/publishers.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

const std::string kThumb = "A1F862FCF587F99320D14368186428E8E3489E8F";

struct PublisherCase {
  const char* name;
  std::vector<std::string> expected;
  std::string signer, thumbprint;
  bool accepted;
};
void PrintTo(const PublisherCase& c, std::ostream* os) { *os << c.name; }

class ExpectedPublisher : public ::testing::TestWithParam<PublisherCase> {};

TEST_P(ExpectedPublisher, MatchesByWholeNameOrThumbprint) {
  const auto& c = GetParam();
  EXPECT_EQ(isExpectedPublisher(c.expected, c.signer, c.thumbprint), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedPublisher,
    ::testing::Values(
        PublisherCase{"emptyListAcceptsAnyone", {}, "Chiunque", "", true},
        PublisherCase{"sameName", {"Altro", "Purslane Ltd"}, "Purslane Ltd", kThumb, true},
        PublisherCase{"nameCaseCounts", {"purslane ltd"}, "Purslane Ltd", kThumb, false},
        PublisherCase{"nameIsWhole", {"Purslane"}, "Purslane Ltd", kThumb, false},
        PublisherCase{"thumbprintAnyCaseAndSpacing",
                      {"a1:f8:62:fc f587f99320d14368186428e8e3489e8f"},
                      "X",
                      kThumb,
                      true},
        PublisherCase{"otherThumbprint", {"0000000000000000000000000000000000000000"}, "X", kThumb, false},
        PublisherCase{"thumbprintIsNotAName", {kThumb}, kThumb, "", false},
        PublisherCase{"noSignerMatchesNoName", {""}, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PublisherSetting, SplitsOnSemicolonsAndTrims) {
  EXPECT_EQ(splitPublishers(""), std::vector<std::string>{});
  EXPECT_EQ(splitPublishers("  ;; "), std::vector<std::string>{});
  EXPECT_EQ(splitPublishers(" Purslane Ltd ; A1F8 62FC ;Foo, Inc."),
            (std::vector<std::string>{"Purslane Ltd", "A1F8 62FC", "Foo, Inc."}));
}

TEST(RevokedSigners, ListHoldsRustDesksRevokedCertificate) {
  const RevokedSigner* found = findRevokedSigner({"00", "a1f862fcf587f99320d14368186428e8e3489e8f"});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->thumbprint), kThumb);
  EXPECT_EQ(findRevokedSigner({"0000000000000000000000000000000000000000"}), nullptr);
  EXPECT_EQ(findRevokedSigner({}), nullptr);
}

}  // namespace
}  // namespace darvia
