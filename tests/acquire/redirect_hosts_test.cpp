#include <gtest/gtest.h>

#include "acquire/http_client.h"

namespace darvia {
namespace {

TEST(RedirectHosts, OnlyGitHubsOwnHosts) {
  for (const char* own : {"github.com", "api.github.com", "objects.githubusercontent.com",
                          "release-assets.githubusercontent.com", "GitHub.com"}) {
    EXPECT_TRUE(isGitHubHost(own)) << own;
  }
  for (const char* other : {"", "evil.example", "github.com.evil.example", "evilgithub.com",
                            "raw.githubusercontent.com", "githubusercontent.com", "127.0.0.1"}) {
    EXPECT_FALSE(isGitHubHost(other)) << other;
  }
  EXPECT_EQ(redirectRefused("evil.example").message(),
            "reindirizzamento verso un host non ammesso: evil.example");
}

// Only "could not check" gets the second request without revocation; a revoked certificate, or a
// check that failed for that and anything else besides, does not.
TEST(ServerRevocation, OnlyAnUncheckableRevocationIsRetried) {
  constexpr std::uint32_t kSecureFailure = 12175, kRevFailed = 12057, kRevoked = 12169, kInvalidCa = 12045;
  constexpr std::uint32_t kFlagRevFailed = 0x1, kFlagRevoked = 0x10, kFlagInvalidCa = 0x20;
  EXPECT_TRUE(serverRevocationUncheckable(kSecureFailure, kFlagRevFailed));
  EXPECT_TRUE(serverRevocationUncheckable(kRevFailed, 0));
  EXPECT_TRUE(serverRevocationUncheckable(kRevFailed, kFlagRevFailed));
  EXPECT_FALSE(serverRevocationUncheckable(kSecureFailure, kFlagRevFailed | kFlagInvalidCa));
  EXPECT_FALSE(serverRevocationUncheckable(kSecureFailure, kFlagRevoked));
  EXPECT_FALSE(serverRevocationUncheckable(kSecureFailure, 0));
  EXPECT_FALSE(serverRevocationUncheckable(kRevoked, 0));
  EXPECT_FALSE(serverRevocationUncheckable(kInvalidCa, 0));
  // A reset handshake gives this too: it must not switch revocation checking off.
  constexpr std::uint32_t kSecureChannel = 12157;
  EXPECT_FALSE(serverRevocationUncheckable(kSecureChannel, 0));
  EXPECT_FALSE(serverRevocationUncheckable(kSecureChannel, kFlagRevoked));
}

}  // namespace
}  // namespace darvia
