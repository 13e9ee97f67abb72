// The simulator's installer and service behaviours that the installation tests rely on.
#include <gtest/gtest.h>

#include <thread>

#include "core/log.h"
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
  RustDeskService services{realServiceManager(), systemClock(), log.log, realSystem(), installedExe()};
};

TEST_F(SimulatorInstaller, FailingInstallerStillInstallsAndTheIdWaitsForTheService) {
  const std::string installer =
      simCopy("installer_waits = 1\ninstaller_exit_code = 3\nid_needs_service = 1\nid = 246813579\n", true);
  const ProcessOutcome got = realProcessRunner().run(installer, {"--silent-install"}, seconds(60));
  EXPECT_EQ(got.err.message(), "il processo è uscito con codice 3");
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_TRUE(services.serviceExists());  // created automatic and started
  RustDeskCommands rd{realProcessRunner(), systemClock(), log.log, installedExe()};
  ASSERT_TRUE(pipeUp());  // until then --get-id gives the caller's own ID
  EXPECT_EQ(rd.waitForID(seconds(20)), "246813579");
  EXPECT_NE(readText(simConfigFolder() + "\\rdsim-calls.log").find("rustdesk --get-id"), std::string::npos);
}

// As RustDesk: the installer ends by starting the tray program, which runs for the whole session;
// it is the installer's child, so it ends only with the session, not with the installer or its limit.
TEST_F(SimulatorInstaller, TrayOutlivesTheInstallerAndItsLimit) {
  const auto started = std::chrono::steady_clock::now();
  Result<std::unique_ptr<RunningProcess>> running = realProcessRunner().start(
      simCopy("installer_waits = 1\n", true), {"--silent-install"}, milliseconds(10000));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_FALSE(running.value->wait());
  const std::vector<DWORD> trays = trayPids();
  ASSERT_EQ(trays.size(), 1u);
  EXPECT_TRUE(stillRunning(trays[0]));
  std::this_thread::sleep_until(started + milliseconds(11000));
  EXPECT_TRUE(stillRunning(trays[0]));
}

TEST_F(SimulatorInstaller, NoTrayWhenToldSo) {
  const ProcessOutcome got = realProcessRunner().run(simCopy("installer_waits = 1\nno_tray = 1\n", true),
                                                     {"--silent-install"}, seconds(60));
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_TRUE(trayPids().empty());
}

TEST_F(SimulatorInstaller, InstallerThatKeepsRunningIsKilledWithItsTrayAndRustDeskMakesTheService) {
  const std::string installer =
      simCopy("installer_waits = 1\ninstaller_keeps_running = 1\ninstaller_no_service = 1\n", true);
  Result<std::unique_ptr<RunningProcess>> running =
      realProcessRunner().start(installer, {"--silent-install"}, milliseconds(12000));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_EQ(running.value->wait().message(), "il processo non è terminato entro 12s ed è stato interrotto");
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_FALSE(services.serviceExists());
  const std::vector<DWORD> pids = pidsIn(readText(simConfigFolder() + "\\rdsim-hang-pids.txt"));
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(processGone(pids[0]));
  EXPECT_TRUE(processGone(pids[1]));
  std::vector<DWORD> trays = trayPids();
  ASSERT_EQ(trays.size(), 1u);
  EXPECT_TRUE(processGone(trays[0]));

  // RustDesk answers, then leaves its tray holding the output pipe: the answer is complete at its end.
  RustDeskCommands rd{realProcessRunner(), systemClock(), log.log, installedExe()};
  const ProcessOutcome created = rd.runRD(seconds(90), "", {"--install-service"});
  EXPECT_FALSE(created.err) << created.err.message();
  EXPECT_EQ(created.output, "Installing service...");
  EXPECT_NE(log.text().find("rustdesk --install-service -> \"Installing service...\" (err=<nil>)"),
            std::string::npos)
      << log.text();
  trays = trayPids();
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_TRUE(stillRunning(trays[1]));
  EXPECT_TRUE(services.serviceExists());
  EXPECT_FALSE(services.ensureServiceRunning());
  // As RustDesk's: the temporary service first, and RustDesk's main window on the screen at the end.
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  EXPECT_NE(calls.find("main-window"), std::string::npos) << calls;
}

// The release installer is a wrapper that exits at once; the inner install first runs a temporary
// service named RustDesk (--import-config), and only later RustDesk's own (--service).
TEST_F(SimulatorInstaller, WrapperExitsAtOnceAndTheTemporaryServiceComesFirst) {
  const ProcessOutcome got =
      realProcessRunner().run(simCopy("installer_delay_ms = 2000\nimport_service_ms = 3000\n", true),
                              {"--silent-install"}, seconds(60));
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_FALSE(fileThere(installedExe())) << "the wrapper waited for the inner install";
  std::vector<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    const std::optional<std::string> command = services.serviceCommand();
    const std::string now = command ? *command : "";
    if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    if (now.ends_with("--service")) break;
    std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("--import-config"), std::string::npos) << seen[0];
  EXPECT_TRUE(isRustDeskServiceCommand(seen[1], installedExe())) << seen[1];
}

// stop-service = Y in the caller's own profile (RustDesk's own uninstall leaves it): no service.
TEST_F(SimulatorInstaller, StopServiceInTheCallersProfileMeansNoService) {
  ASSERT_TRUE(writeCallerOptions("stop-service = 'Y'\n"));
  const ProcessOutcome got =
      realProcessRunner().run(simCopy("installer_waits = 1\n", true), {"--silent-install"}, seconds(60));
  EXPECT_FALSE(got.err) << got.err.message();
  EXPECT_TRUE(fileThere(installedExe()));
  EXPECT_FALSE(services.serviceExists());
  EXPECT_TRUE(trayPids().empty());
}

}  // namespace
}  // namespace darvia
