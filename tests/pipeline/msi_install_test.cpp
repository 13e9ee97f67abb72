// RustDesk's Windows Installer package: what runs (msiexec from the system folder, the held
// package quietly), how msiexec's exit codes decide the run, and what follows its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/format.h"
#include "pipeline/installation_phase.h"
#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;

const std::string kMsi = "E:\\rustdesk-1.4.0-x86_64.msi";  // the rig's installer beside the program
const std::string kMsiRdExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";
const std::string kMsiexec = "start C:\\Windows\\System32\\msiexec.exe /i " + kMsi + " /qn /norestart LAUNCH_TRAY_APP=N 5m0s";

Msgs msiFails(const std::string& message) {
  return cat<PageMessage>({{stepMsg("prep", "active", "Cerco il programma ufficiale"),
                            stepMsg("prep", "done", "Dalla chiavetta: rustdesk-1.4.0-x86_64.msi")},
                           verified(),
                           {stepMsg("install", "active", "Installazione in corso, circa un minuto"),
                            failMsg("install", message)}});
}

Error exitCode(std::uint32_t code) {
  return Error::windows(code, format("il processo è uscito con codice %d", code));
}

struct MsiCase {
  const char* name;
  Error exit;                          // msiexec's result, 40 s after its start
  std::optional<std::string> failure;  // the run's failure at "install"; none: it installs
};
void PrintTo(const MsiCase& c, std::ostream* os) { *os << c.name; }

class MsiRun : public ::testing::Test, protected InstallationRig {};
class MsiExit : public MsiRun, public ::testing::WithParamInterface<MsiCase> {};

TEST_P(MsiExit, DecidesTheRun) {
  const MsiCase& c = GetParam();
  ops.installerRuns = 40s;  // executable and service are there at 30 s and 35 s
  ops.installerExit = c.exit;
  runToEnd();

  const auto start = ops.find("start ");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->what, kMsiexec);
  EXPECT_TRUE(ops.wasHeld(kMsiexec));
  EXPECT_TRUE(ops.wasHeld("installer ended: " + format("%v", c.exit))) << "the package was let go too early";
  EXPECT_EQ(ops.heldNow(), 0);
  const std::vector<std::string> lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), format("Windows Installer: %v", c.exit)), lines.end());

  if (c.failure) {
    EXPECT_EQ(view.messages(), msiFails(*c.failure));
    EXPECT_FALSE(ops.find("ensureServiceRunning"));
    EXPECT_FALSE(ops.find("desktop start "));
    return;
  }
  EXPECT_EQ(view.messages().back().fn, "done");
  // msiexec's end is awaited, then the 3 s pause; the tray comes from the desktop's shell.
  EXPECT_EQ(ops.find("ensureServiceRunning")->at - start->at, 43s);
  const auto tray = ops.find("desktop start ");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->what, "desktop start " + kMsiRdExe + " --tray in C:\\Program Files\\RustDesk");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MsiExit,
    ::testing::Values(
        MsiCase{"installed", {}, std::nullopt}, MsiCase{"restartNeeded", exitCode(3010), std::nullopt},
        MsiCase{"restartStarted", exitCode(1641), std::nullopt},
        MsiCase{"anotherInstallation", exitCode(1618),
                "È già in corso un'altra installazione di Windows (per esempio un aggiornamento): attendi "
                "che finisca e riprova."},
        MsiCase{"fatalError", exitCode(1603),
                "Windows Installer non ha installato RustDesk: il processo è uscito con codice 1603"},
        MsiCase{"killed", Error::msg("terminato allo scadere del tempo"),
                "Windows Installer non ha installato RustDesk: terminato allo scadere del tempo"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files and service there do not end the wait: only msiexec's end says Windows Installer is done.
TEST_F(MsiRun, MsiexecStillRunningAtTheDeadlineFailsTheRun) {
  ops.installerRuns = 280s;
  runToEnd();
  EXPECT_EQ(view.messages(), msiFails("L'installazione non si è completata entro 4 minuti."));
  EXPECT_FALSE(ops.find("ensureServiceRunning"));
  // The run has given up; msiexec keeps its package until it ends.
  ASSERT_TRUE(clock.joinTasks());
  EXPECT_TRUE(ops.wasHeld("installer ended: <nil>"));
  EXPECT_EQ(ops.heldNow(), 0);
}

// stop-service = Y in the administrator's profile: the package creates no service; the service
// step creates it at once, and no tray is started.
TEST_F(MsiRun, PackageWithoutServiceGoesOnAtOnce) {
  ops.serviceAfter = std::nullopt;
  ops.installerRuns = 40s;
  runToEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  const auto start = ops.find("start ");
  const auto create = ops.find("createService");
  ASSERT_TRUE(start && create);
  EXPECT_LE(create->at - start->at, 45s);
  EXPECT_FALSE(ops.find("desktop start "));
}

// What Windows Installer put in place runs as LocalSystem: RustDesk's program and its library must
// carry the package's own signing certificate before the configuration trusts the service.
struct InstalledCase {
  const char* name;
  std::function<void(FakeInstallOps&)> setup;
  std::optional<std::string> failure;                              // none: the run goes on to the done report
  bool checked = true;                                             // the installed files were looked at
  std::string logged = "servizio RustDesk fermato e disattivato";  // on a failure
};
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }

class InstalledFiles : public MsiRun, public ::testing::WithParamInterface<InstalledCase> {};

const std::string kLibrary = "C:\\Program Files\\RustDesk\\librustdesk.dll";
const SignatureCheck kPackageSigner{"Purslane Ltd", false, {}, "AAAA"};

TEST_P(InstalledFiles, CarryThePackagesSigner) {
  const InstalledCase& c = GetParam();
  ops.signature = kPackageSigner;
  ops.otherFiles = {kLibrary};
  c.setup(ops);
  runToEnd({true});
  EXPECT_EQ(ops.find("verify " + kMsiRdExe).has_value(), c.checked);
  const std::vector<std::string> names = ops.callNames();
  const auto stop = std::find(names.begin(), names.end(), "stopService");
  if (c.failure) {
    ASSERT_FALSE(view.messages().empty());
    EXPECT_EQ(view.messages().back(), failMsg("install", *c.failure));
    EXPECT_FALSE(ops.find("ensureServiceRunning"));
    // The service the package started no longer runs, nor starts with Windows: its last calls.
    ASSERT_NE(stop, names.end());
    EXPECT_EQ(std::vector<std::string>(stop, names.end()),
              (std::vector<std::string>{"stopService", "disableService"}));
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << c.logged;
    return;
  }
  EXPECT_EQ(stop, names.end());
  EXPECT_EQ(view.messages().back().fn, "done");
  const std::vector<std::string> lines = logLines();
  if (c.checked) {
    const bool library = !ops.otherFiles.empty();
    const auto line =
        std::find(lines.begin(), lines.end(), "firma di librustdesk.dll: signer=\"Purslane Ltd\" err=<nil>");
    EXPECT_EQ(library, line != lines.end());
  }
}

const std::string kNotSigned =
    " non porta la firma del pacchetto di RustDesk: non lo uso. Disinstalla RustDesk e riprova.";

INSTANTIATE_TEST_SUITE_P(
    Signers, InstalledFiles,
    ::testing::Values(
        InstalledCase{"bothCarryIt", [](FakeInstallOps&) {}, std::nullopt},
        InstalledCase{"noLibrary", [](FakeInstallOps& o) { o.otherFiles.clear(); }, std::nullopt},
        InstalledCase{"programSignedByAnother",
                      [](FakeInstallOps& o) {
                        o.signatures[kMsiRdExe] = SignatureCheck{"Purslane Ltd", false, {}, "BBBB"};
                      },
                      "Il file installato rustdesk.exe" + kNotSigned},
        InstalledCase{"libraryUnsigned",
                      [](FakeInstallOps& o) {
                        o.signatures[kLibrary] = SignatureCheck{"", false, Error::msg("nessuna firma"), ""};
                      },
                      "Il file installato librustdesk.dll" + kNotSigned},
        // A service that could not be stopped (or disabled) is logged and the user told.
        InstalledCase{
            "serviceNotStopped",
            [](FakeInstallOps& o) {
              o.signatures[kMsiRdExe] = SignatureCheck{"Purslane Ltd", false, {}, "BBBB"};
              o.stopError = errorf("servizio RustDesk non fermato: %v", Error::msg("errore Windows 1061"));
            },
            "Il file installato rustdesk.exe" + kNotSigned +
                " Il servizio di RustDesk potrebbe essere ancora attivo o ripartire all'avvio di Windows.",
            true, "servizio RustDesk non fermato: errore Windows 1061"},
        // A package run on the user's word has no signer its files could carry.
        InstalledCase{"packageRunOnTheUsersWord",
                      [](FakeInstallOps& o) {
                        o.signature = SignatureCheck{"", false, Error::msg("nessuna firma"), ""};
                      },
                      std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace darvia::testing
