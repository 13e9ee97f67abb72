// Where the one copy is claimed: never under a name a standard user's program can take first,
// unless the system offers nothing else.
#include "platform/instance_claim.h"

#include <gtest/gtest.h>

namespace darvia {
namespace {

TEST(InstanceObjectName, ThePrivateNamespaceOrTheSessionNameOnlyWithoutOne) {
  EXPECT_EQ(instanceObjectName(PrivateNamespace::ready), "DarviaAssistenza\\Istanza");
  EXPECT_EQ(instanceObjectName(PrivateNamespace::unsupported), "Local\\DarviaAssistenza-Istanza");
  // The system has private namespaces but ours failed: the ordinary name would be the squatter's.
  EXPECT_EQ(instanceObjectName(PrivateNamespace::failed), std::nullopt);
}

TEST(InstanceBoundaryName, CarriesTheSession) {
  EXPECT_EQ(instanceBoundaryName(1), "DarviaAssistenza-1");
  EXPECT_NE(instanceBoundaryName(1), instanceBoundaryName(2));
}

}  // namespace
}  // namespace darvia
