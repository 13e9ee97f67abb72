// The test root of the signed simulator installer (made at build time by sign_installer.sh) is
// trusted in the machine's own Root store of this prefix while the suite runs, and taken out again
// at its end: the program accepts a signature only when its chain ends in a root of the machine.
// Each shard of the suite runs in a prefix of its own, so each trusts the root itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/rustdesk/rdsim_win.h"
#include "tests/support/machine_root_win.h"

namespace darvia::rdtest {
namespace {

class MachineRootForTheSuite : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(change(true)) << "cannot trust " << rootFile() << " for the machine"; }
  void TearDown() override { EXPECT_TRUE(change(false)) << "cannot take " << rootFile() << " out again"; }

 private:
  static std::string rootFile() { return testBinDir() + "\\..\\pipeline-signing\\root.der"; }

  static bool change(bool add) { return testing::trustForTheMachine(rootFile(), add); }
};

const ::testing::Environment* const kMachineRoot =
    ::testing::AddGlobalTestEnvironment(new MachineRootForTheSuite);

}  // namespace
}  // namespace darvia::rdtest
