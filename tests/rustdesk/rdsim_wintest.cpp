// The simulator's installer and service behaviours that the installation tests rely on.
#include <gtest/gtest.h>

#include "app/log.h"
#include "rustdesk/command_driver.h"
#include "rustdesk/service_control.h"
#include "tests/rustdesk/rdsim_win.h"

namespace darvia {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using namespace rdtest;

class SimulatorInstaller : public ::testing::Test {
 protected:
  void SetUp() override { uninstallSim(); }
  void TearDown() override { uninstallSim(); }

  RealLog log;
  ServiceEnv services{realServiceManager(), systemClock(), log.log};
};

TEST_F(SimulatorInstaller, FailingInstallerStillInstallsAndTheIdWaitsForTheService) {
  const std::string installer =
      simCopy("installer_exit_code = 3\nid_needs_service = 1\nid = 246813579\n", true);
  const ProcessOutcome got = realProcessRunner().run(installer, {"--silent-install"}, seconds(60));
  EXPECT_EQ(got.err.message(), "il processo è uscito con codice 3");
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_TRUE(serviceExists(services));  // created automatic and started
  const RdEnv rd{realProcessRunner(), systemClock(), log.log, installedExe()};
  EXPECT_EQ(waitForID(rd, seconds(20)), "246813579");
  EXPECT_NE(readText(simConfigFolder() + "\\rdsim-calls.log").find("rustdesk --get-id"), std::string::npos);
}

TEST_F(SimulatorInstaller, InstallerThatKeepsRunningIsKilledAndTheServiceComesFromRustDesk) {
  const std::string installer = simCopy("installer_keeps_running = 1\ninstaller_no_service = 1\n", true);
  Result<std::unique_ptr<RunningProcess>> running =
      realProcessRunner().start(installer, {"--silent-install"}, milliseconds(3000));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_EQ(running.value->wait().message(), "il processo non è terminato entro 3s ed è stato interrotto");
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_FALSE(serviceExists(services));
  const std::vector<DWORD> pids = pidsIn(readText(simConfigFolder() + "\\rdsim-hang-pids.txt"));
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(processGone(pids[0]));
  EXPECT_TRUE(processGone(pids[1]));

  const RdEnv rd{realProcessRunner(), systemClock(), log.log, installedExe()};
  EXPECT_FALSE(runRD(rd, seconds(90), "", {"--install-service"}).err);
  EXPECT_TRUE(serviceExists(services));
  EXPECT_FALSE(ensureServiceRunning(services));
}

}  // namespace
}  // namespace darvia
