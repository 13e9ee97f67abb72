// The simulator's installer and service behaviours that the installation tests rely on.
#include <gtest/gtest.h>

#include <thread>

#include "core/known_folder_win.h"
#include "core/log.h"
#include "core/text.h"
#include "core/wide_win.h"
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
  void TearDown() override {
    if (installer_) installer_->endJob();
    uninstallSim();
  }

  // RustDesk installed by its installer (started, as the program does), its tray left running.
  void installBeforehandWithTray() {
    Result<std::unique_ptr<RunningProcess>> running =
        realProcessRunner().start(simCopy("installer_waits = 1\n", true), {"--silent-install"}, seconds(60));
    ASSERT_FALSE(running.err) << running.err.message();
    ASSERT_FALSE(running.value->wait());
    installer_ = std::move(running.value);  // its job (the tray) lives until the test ends
  }

  RealLog log;
  std::unique_ptr<RunningProcess> installer_;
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
  AllLooksPass passing;
  EXPECT_EQ(rd.waitForID(seconds(20), passing), "246813579");
  EXPECT_NE(readText(simConfigFolder() + "\\rdsim-calls.log").find("rustdesk --get-id"), std::string::npos);
}

// As RustDesk: the installer ends by starting the tray program, which runs for the whole session
// in the installer's job (with the installer's token): it outlives the installer, and the job's
// end at the limit ends it.
TEST_F(SimulatorInstaller, TrayOutlivesTheInstallerInItsJob) {
  const auto started = std::chrono::steady_clock::now();
  Result<std::unique_ptr<RunningProcess>> running = realProcessRunner().start(
      simCopy("installer_waits = 1\n", true), {"--silent-install"}, milliseconds(10000));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_FALSE(running.value->wait());
  const std::vector<DWORD> trays = trayPids();
  ASSERT_EQ(trays.size(), 1u);
  EXPECT_TRUE(stillRunning(trays[0]));
  // RustDesk's own program, and under Wine the console host of the simulator's console program.
  std::vector<std::string> job = running.value->jobPrograms();
  std::string listed;
  for (const std::string& program : job) listed += program + "; ";
  std::erase_if(job, [](const std::string& p) { return p.ends_with("\\conhost.exe"); });
  ASSERT_EQ(job.size(), 1u) << listed;
  EXPECT_EQ(_stricmp(job[0].c_str(), installedExe().c_str()), 0) << listed;
  std::this_thread::sleep_until(started + milliseconds(11000));
  EXPECT_TRUE(processGone(trays[0]));
}

// RustDesk's tray is one per session (its mutex): a second one ends at once, and once the first
// has gone a new one stays.
TEST_F(SimulatorInstaller, OneTrayPerSession) {
  installBeforehandWithTray();
  const std::vector<DWORD> first = trayPids();
  ASSERT_EQ(first.size(), 1u);
  const ProcessOutcome second = runRigProgram(installedExe(), {"--tray"}, seconds(20));
  EXPECT_FALSE(second.err) << second.err.message();  // it ended by itself, at once
  EXPECT_NE(readText(simConfigFolder() + "\\rdsim-calls.log").find("tray: another tray is running"),
            std::string::npos);
  endProcess(first[0]);
  ASSERT_TRUE(processGone(first[0]));
  Result<std::unique_ptr<RunningProcess>> third =
      realProcessRunner().start(installedExe(), {"--tray"}, seconds(20));
  ASSERT_FALSE(third.err);
  std::vector<DWORD> trays;
  for (int i = 0; i < 100 && trays.size() < 2; ++i, Sleep(50)) trays = trayPids();
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_TRUE(stillRunning(trays[1]));
  third.value->endJob();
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

  // RustDesk answers, then leaves its tray holding the output pipe: the answer is complete at its
  // end, and the tray it left (with the command's token) is ended with it.
  RustDeskCommands rd{realProcessRunner(), systemClock(), log.log, installedExe()};
  const ProcessOutcome created = rd.runRD(seconds(90), "", {"--install-service"});
  EXPECT_FALSE(created.err) << created.err.message();
  EXPECT_EQ(created.output, "Installing service...");
  EXPECT_NE(log.text().find("rustdesk --install-service -> \"Installing service...\" (err=<nil>)"),
            std::string::npos)
      << log.text();
  trays = trayPids();
  ASSERT_EQ(trays.size(), 2u);
  EXPECT_TRUE(processGone(trays[1], milliseconds(0)));
  EXPECT_TRUE(services.serviceExists());
  EXPECT_FALSE(services.ensureServiceRunning());
  // As RustDesk's: the temporary service first, and RustDesk's main window on the screen at the end.
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  EXPECT_NE(calls.find("main-window"), std::string::npos) << calls;
}

// The release installer is a wrapper that exits at once; the inner install first runs a temporary
// service named RustDesk (--import-config), and only later RustDesk's own (--service).
TEST_F(SimulatorInstaller, WrapperExitsAtOnceAndTheTemporaryServiceComesFirst) {
  // Started as the program starts it: a command's leftovers would end with it.
  Result<std::unique_ptr<RunningProcess>> running =
      realProcessRunner().start(simCopy("installer_delay_ms = 2000\nimport_service_ms = 3000\n", true),
                                {"--silent-install"}, seconds(60));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_FALSE(running.value->wait());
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

// As RustDesk's release wrapper: it unpacks into the caller's own LocalAppData\rustdesk, which the
// caller's unelevated programs can write, ignoring what it cannot remove or replace there, and the
// install script copies that folder whole into the install folder: a file put there beforehand and
// held open ends up in RustDesk's folder. (A DLL there would also be loaded by the unpacked
// program, which runs elevated from that folder.)
TEST_F(SimulatorInstaller, WhatTheCallersProgramsLeftInTheUnpackFolderIsInstalled) {
  auto local = win::knownFolderPath(FOLDERID_LocalAppData);
  ASSERT_TRUE(local.ok()) << local.err.message();
  const std::string staging = win::narrow(local.value) + "\\rustdesk";
  CreateDirectoryW(win::wide(staging).c_str(), nullptr);
  const std::string planted = staging + "\\planted.dat";
  ASSERT_TRUE(writeText(planted, "planted"));
  HANDLE held = CreateFileW(win::wide(planted).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Result<std::unique_ptr<RunningProcess>> running = realProcessRunner().start(
      simCopy("installer_waits = 1\nno_tray = 1\n", true), {"--silent-install"}, seconds(60));
  ASSERT_FALSE(running.err) << running.err.message();
  EXPECT_FALSE(running.value->wait());
  CloseHandle(held);
  const std::string installed = std::string(dirName(installedExe())) + "\\planted.dat";
  EXPECT_EQ(readText(installed), "planted");
  EXPECT_TRUE(fileThere(staging + "\\rustdesk.exe"));  // what ran elevated, from there
  DeleteFileW(win::wide(installed).c_str());
  DeleteFileW(win::wide(planted).c_str());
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
