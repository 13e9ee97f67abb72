// Whole runs under Wine with the real subsystems against the RustDesk simulator: the installer
// found next to the program, its signature, the installer process, RustDesk's service, command line
// and configuration file. The page is a FakeWindow; the log is a real file.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "acquire/hash.h"
#include "acquire/release_digest.h"
#include "core/base64.h"
#include "core/known_folder_win.h"
#include "core/secure_folder_win.h"
#include "core/text.h"
#include "core/wide_win.h"
#include "core/win_handle.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/registration.h"
#include "rustdesk/service_config.h"
#include "rustdesk/service_control.h"
#include "tests/acquire/fixture_win.h"
#include "tests/rustdesk/rdsim_win.h"
#include "tests/support/fake_window.h"
#include "tests/support/machine_root_win.h"
#include "tests/support/machine_variable_win.h"
#include "tests/support/page_messages.h"
#include "tests/support/short_pause_clock.h"
#include "tests/support/stick_program_win.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;
using json = darvia::Json;
using namespace rdtest;

const std::string kHost = "rd.wine.example";
const std::string kKey = "OeVuKk5nlHiXp+APNn0Y3pC1Iwpwn44JGqrQCsWqmBw=";
const std::string kApi = "https://api.rd.wine.example";

// RustDesk's export of a server binding: Base64 of the JSON, padding dropped, reversed.
std::string exportText() {
  std::string b64 =
      base64Encode(json{{"host", kHost}, {"key", kKey}, {"api", kApi}, {"relay", kHost}}.dump());
  b64.erase(b64.find_last_not_of('=') + 1);
  return {b64.rbegin(), b64.rend()};
}

ServerSettings serverSettings() { return ServerSettings{kHost, kApi, kKey, exportText()}; }

// A fresh "stick" holding the program's folder, with the given installer (if any) beside it, and
// the simulator's behaviour file when given.
std::string stickWith(const std::string& installer, const std::string& behaviour = "") {
  const std::string stick = freshFolder("stick");
  if (!installer.empty()) copyFile(installer, stick + "\\" + kPackageName);
  // The program runs a copy of the installer from a folder of its own, with only the machine's
  // variables: the simulator finds its behaviour file through the machine's RDSIM_BEHAVIOUR.
  const std::string file = stick + "\\rdsim-behaviour.txt";
  if (!behaviour.empty()) writeText(file, behaviour);
  EXPECT_TRUE(setMachineVariable(L"RDSIM_BEHAVIOUR", behaviour.empty() ? L"" : win::wide(file)));
  return stick;
}

struct Outcome {
  std::vector<PageMessage> messages;
  std::string log;  // the log file's text
  std::string logPath;
  std::vector<std::string> windowAsked;    // what the program's own confirmation window asked
  std::vector<std::string> desktopStarts;  // what the desktop's shell was asked to start
};

class InstallationOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_TRUE(setMachineVariable(L"RDSIM_BEHAVIOUR", L""));
    uninstallSim();
    forgetSimState();
  }
  void TearDown() override {
    uninstallSim();
    EXPECT_TRUE(setMachineVariable(L"RDSIM_BEHAVIOUR", L""));
  }

  // How the program's own confirmation window is answered in runFrom.
  bool windowSaysYes = true;
  // The expected publishers of the run, when not the test signer's.
  std::optional<std::vector<std::string>> publishers;
  // Where the installer beside the program is compared with its release, when not GitHub.
  HttpClient* lookup = nullptr;
  std::string tagUrl{kReleaseTagUrl};

  // One run through the host functions, with the program started from `stick`; each question gets
  // the next answer.
  Outcome runFrom(const std::string& stick, std::vector<bool> answers = {}) {
    ShortPauseClock clock;
    StickProgram program(stick, freshFolder("programdata"), serverSettings(), clock, lookup, tagUrl);
    program.windowSaysYes = windowSaysYes;
    if (publishers) program.installEnv.expectedPublishers = *publishers;
    FakeWindow& view = program.view;
    AppState& state = program.state;
    EXPECT_EQ(view.call("dStart").value, true);
    std::size_t asked = 0;
    const auto limit = std::chrono::steady_clock::now() + 240s;
    while (state.running.load() != 0 && std::chrono::steady_clock::now() < limit) {
      if (static_cast<std::size_t>(view.count("ask")) > asked) {
        EXPECT_LT(asked, answers.size()) << "a question nobody expected";
        view.call("dConfirm",
                  json::array({asked < answers.size() && answers[asked], testing::lastQuestion(view)}));
        ++asked;
      }
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(state.running.load(), 0) << "the run did not end within 4 minutes";
    view.drain();
    if (!view.messages().empty() && view.messages().back().fn == "done") {
      EXPECT_EQ(view.call("dCopy", json::array({"password"})).value, true);
      EXPECT_EQ(program.clipboard.writes(),
                std::vector<std::string>{view.messages().back().arg["password"].get<std::string>()});
    }
    return {view.messages(), readText(program.log.path()), program.log.path(), program.windowAsked,
            program.desktopStarts};
  }

  static std::string rd(const std::vector<std::string>& args) {
    const ProcessOutcome got = realProcessRunner().run(installedExe(), args, 30s);
    return std::string(trimSpace(got.output));
  }

  // The service's own options (its RustDesk2.toml, read as TOML).
  static TomlStrings serviceOptions() {
    auto options = readServiceConfig(realSystem(), systemWindowsFolder(), kRustDeskOptionsFile, "options");
    EXPECT_TRUE(options.ok()) << options.err.message();
    return options.ok() ? options.value : TomlStrings{};
  }

  // What a successful run leaves on the machine, and the log's discretion about the password.
  // `reach`: what the done report says of the ID server's acceptance ("ok" or "no").
  void expectConfigured(const Outcome& out, const std::string& id = "123456789",
                        const std::string& reach = "ok") {
    ASSERT_FALSE(out.messages.empty());
    const PageMessage& done = out.messages.back();
    ASSERT_EQ(done.fn, "done") << done.arg.dump() << out.log;
    const std::string password = done.arg.value("password", "");
    EXPECT_EQ(password.size(), 20u);
    EXPECT_EQ(done.arg["id"], id);
    EXPECT_EQ(done.arg["pc"], realSystem().computerName());

    auto service = realServiceManager().open("RustDesk");
    ASSERT_TRUE(service.ok()) << service.err.message();
    EXPECT_EQ(service.value->queryState().value, kServiceRunning) << out.log;
    EXPECT_EQ(service.value->queryStartType().value, kServiceAutoStart);
    EXPECT_TRUE(isRustDeskServiceCommand(service.value->queryBinaryPath().value, installedExe()));
    // What decides is in the service's own files, whatever the caller's profile says.
    TomlStrings options = serviceOptions();
    EXPECT_EQ(options["custom-rendezvous-server"], kHost);
    EXPECT_EQ(options["relay-server"], kHost);
    EXPECT_EQ(options["key"], kKey);
    EXPECT_EQ(options["api-server"], kApi);
    EXPECT_EQ(options["verification-method"], "use-permanent-password");
    EXPECT_NE(options["approve-mode"], "click");
    EXPECT_NE(options["stop-service"], "Y");
    auto main = readServiceConfig(realSystem(), systemWindowsFolder(), kRustDeskMainFile, "");
    ASSERT_TRUE(main.ok()) << main.err.message();
    EXPECT_EQ(main.value["password"], password) << "RustDesk's service did not take the password";
    EXPECT_EQ(main.value["id"], id);
    EXPECT_EQ(done.arg.value("reach", ""), reach) << out.log;
    if (reach == "ok") {
      // The service's own record of the ID server's acceptance, for this server.
      const RegistrationCheck registered = serverRegistration(realSystem(), systemWindowsFolder(), kHost);
      EXPECT_EQ(registered.state, Registration::registered) << registered.detail;
      EXPECT_NE(out.log.find("server Darvia: registrazione confermata"), std::string::npos) << out.log;
    }
    EXPECT_EQ(rd({"--option", "key"}), kKey);

    EXPECT_EQ(out.log.find(password), std::string::npos) << "the password reached the log";
    EXPECT_NE(out.log.find("rustdesk --password ******** -> \"Done!\""), std::string::npos) << out.log;
    EXPECT_NE(out.log.find("configurazione verificata in "), std::string::npos) << out.log;
    EXPECT_EQ(readText(simConfigFolder() + "\\rdsim-calls.log").find("rustdesk --config"), std::string::npos)
        << "the import text sends the caller's whole option map";
    EXPECT_NE(out.log.find("completato: ID " + id + " su "), std::string::npos) << out.log;
    // No RustDesk window was opened on the customer's screen.
    EXPECT_EQ(readText(simConfigFolder() + "\\rdsim-calls.log").find("main-window"), std::string::npos);
  }

  // RustDesk installed beforehand by its installer, as the behaviour says.
  static void installBeforehand(const std::string& behaviour) {
    const ProcessOutcome installed = rdtest::runRigProgram(simCopy("installer_waits = 1\n" + behaviour, true),
                                                           {"--silent-install"}, std::chrono::seconds(60));
    ASSERT_FALSE(installed.err) << installed.err.message() << "\n" << installed.output;
  }
};

std::vector<PageMessage> configurationReports(const std::string& password,
                                              const std::string& id = "123456789") {
  return {stepMsg("service", "active", "Avvio automatico con Windows"),
          stepMsg("service", "done", "Attivo anche dopo un riavvio"),
          stepMsg("server", "active", "Collego RustDesk a " + kHost),
          stepMsg("server", "done", kHost + " · verificato"),
          stepMsg("password", "active", "Genero una password unica"),
          stepMsg("password", "active", "Disattivo il codice monouso"),
          stepMsg("password", "done", "20 caratteri casuali · codice monouso disattivato"),
          stepMsg("final", "active", "Ultimo controllo"),
          stepMsg("final", "active", "Attendo la conferma del server Darvia"),
          stepMsg("final", "done", "Tutto pronto"),
          doneMsg(id, password, realSystem().computerName())};
}

std::string passwordOf(const Outcome& out) {
  return out.messages.empty() ? std::string() : out.messages.back().arg.value("password", "");
}

std::string signedInstaller() { return testBinDir() + "\\pipeline-signed\\" + kPackageName; }
std::string unsignedInstaller() { return rdsimDir() + "\\" + kPackageName; }

TEST_F(InstallationOnWine, SignedInstallerNextToTheProgramToTheDoneReport) {
  DeleteFileW(win::wide(envVar("LOCALAPPDATA") + "\\rustdesk\\rustdesk.exe").c_str());  // an earlier test's
  const Outcome out = runFrom(stickWith(signedInstaller()));
  expectConfigured(out);
  const auto expected =
      cat<PageMessage>({{stepMsg("prep", "active", "Cerco il programma ufficiale"),
                         stepMsg("prep", "done", "Dalla chiavetta: " + kPackageName),
                         stepMsg("verify", "active", "Controllo la firma digitale"),
                         stepMsg("verify", "done", "Firma valida · Purslane Test Signer"),
                         stepMsg("install", "active", "Installazione in corso, circa un minuto"),
                         stepMsg("install", "done", "RustDesk installato")},
                        configurationReports(passwordOf(out))});
  EXPECT_EQ(out.messages, expected);
  EXPECT_NE(out.log.find("RustDesk già installato: false"), std::string::npos);
  EXPECT_NE(out.log.find("firma: signer=\"Purslane Test Signer\" offline=false err=<nil>"), std::string::npos)
      << out.log;
  EXPECT_NE(out.log.find("Windows Installer: <nil>"), std::string::npos) << out.log;
  // Windows Installer installed the package: RustDesk's own action made the service; nothing was
  // unpacked into the administrator's LocalAppData (a folder their unelevated programs can write)
  // nor run or copied from there.
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  EXPECT_NE(calls.find("msi CreateStartService"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("installer --silent-install"), std::string::npos) << calls;
  EXPECT_FALSE(fileThere(envVar("LOCALAPPDATA") + "\\rustdesk\\rustdesk.exe"));
  // The package's own tray (LaunchAppTray) is turned off: msiexec leaves nothing behind, and the
  // desktop's shell is asked for a tray as the user at the screen.
  EXPECT_EQ(out.log.find("processi lasciati dall'installer"), std::string::npos) << out.log;
  EXPECT_TRUE(trayPids().empty());
  EXPECT_NE(out.log.find("tray di RustDesk riavviato come utente del desktop"), std::string::npos) << out.log;
  EXPECT_EQ(out.desktopStarts,
            std::vector<std::string>{installedExe() + " --tray in " + std::string(dirName(installedExe()))});
}

// A validly signed package whose program does not carry the package's signature: what Windows
// Installer put in place is not trusted, and the run stops before the configuration.
TEST_F(InstallationOnWine, PackageWhoseProgramIsNotSignedLikeItStopsBeforeTheConfiguration) {
  const Outcome out =
      runFrom(stickWith(testBinDir() + "\\pipeline-signed\\unsigned-program\\" + kPackageName));
  ASSERT_FALSE(out.messages.empty());
  EXPECT_EQ(
      out.messages.back(),
      failMsg("install",
              "Il file installato rustdesk.exe non porta la firma del pacchetto di RustDesk: non lo uso. "
              "Disinstalla RustDesk e riprova.",
              out.logPath))
      << out.log;
  EXPECT_NE(out.log.find("firma di rustdesk.exe: signer=\"\" err="), std::string::npos) << out.log;
  EXPECT_EQ(readText(simConfigFolder() + "\\rdsim-calls.log").find("--get-id"), std::string::npos);
  // The service the package started runs the unchecked program no more, nor with Windows.
  EXPECT_NE(out.log.find("servizio RustDesk fermato e disattivato"), std::string::npos) << out.log;
  auto service = realServiceManager().open("RustDesk");
  ASSERT_TRUE(service.ok()) << service.err.message();
  EXPECT_EQ(service.value->queryState().value, kServiceStopped);
  EXPECT_EQ(service.value->queryStartType().value, kServiceDisabled);
}

// The shipped settings name no publisher. A validly signed installer beside the program (anyone who
// can write its folder can put one there) is RustDesk's own only when its SHA-256 is the one GitHub
// publishes for it; here GitHub cannot be reached, so the user is asked, and the program's own
// window names the signer. A name without its CA vouches for nobody either.
TEST_F(InstallationOnWine, SignedByAnUnnamedPublisherWithoutGitHubIsAsked) {
  tagUrl = "https://localhost:1/repos/rustdesk/rustdesk/releases/tags/";  // nobody answers there
  for (const std::vector<std::string>& expected :
       {std::vector<std::string>{}, std::vector<std::string>{"Purslane Test Signer"}}) {
    publishers = expected;
    windowSaysYes = false;
    const Outcome out = runFrom(stickWith(signedInstaller()), {true});
    ASSERT_GE(out.messages.size(), 4u) << out.log;
    const std::string detail = expected.empty() ? "Origine non verificata" : "Editore non previsto";
    EXPECT_EQ(std::vector<PageMessage>(out.messages.begin() + 2, out.messages.begin() + 4),
              (std::vector<PageMessage>{stepMsg("verify", "active", "Controllo la firma digitale"),
                                        stepMsg("verify", "warn", detail)}))
        << out.log;
    ASSERT_EQ(out.windowAsked.size(), 1u) << out.log;
    EXPECT_NE(out.windowAsked[0].find("\nFirmato da: \"Purslane Test Signer\"\n"), std::string::npos)
        << out.windowAsked[0];
    EXPECT_NE(out.log.find("impronta SHA-256 non confrontata con GitHub: non riesco a contattare GitHub: "),
              std::string::npos)
        << out.log;
    EXPECT_NE(out.log.find("emesso da \"Darvia Test Root\""), std::string::npos) << out.log;
    EXPECT_EQ(out.messages.back().fn, "fail");
    EXPECT_FALSE(realSystem().fileExists(installedExe())) << "the installer ran";
  }
}

// The same installer with RustDesk's release (the acquisition suite's HTTPS server in GitHub's place)
// publishing its SHA-256: it is RustDesk's own file and runs without a question; a release whose
// digest is another's makes it asked about as a file that is not the release's.
TEST_F(InstallationOnWine, SignedInstallerWithTheReleasesDigestRunsUnasked) {
  const std::string base = serverUrl();
  ASSERT_FALSE(base.empty()) << "the HTTPS test server is not running (ctest sets it up)";
  ASSERT_TRUE(trustForTheMachine(fixtureFile("ca.der"))) << "cannot trust the test server's CA";
  auto client = newWinHttpClient(kReleaseLookupLimit, onlyLocalhost, true);
  lookup = client.get();
  publishers = std::vector<std::string>{};
  const auto releaseWith = [&](const std::string& digest) {
    return base +
           jsonRoute(R"({"tag_name": "1.3.9", "assets": [{"name": ")" + kPackageName +
                     R"(", "digest": "sha256:)" + digest + R"("}]})") +
           "?tag=";
  };
  tagUrl = releaseWith(sha256Hex(readText(signedInstaller())).value);
  const Outcome out = runFrom(stickWith(signedInstaller()));
  expectConfigured(out);
  EXPECT_EQ(std::vector<PageMessage>(out.messages.begin() + 2, out.messages.begin() + 4),
            (std::vector<PageMessage>{stepMsg("verify", "active", "Controllo la firma digitale"),
                                      stepMsg("verify", "done", "Firma valida · Purslane Test Signer")}))
      << out.log;
  EXPECT_TRUE(out.windowAsked.empty());

  uninstallSim();
  tagUrl = releaseWith(std::string(64, '0'));
  windowSaysYes = false;
  const Outcome other = runFrom(stickWith(signedInstaller()), {true});
  ASSERT_GE(other.messages.size(), 4u);
  EXPECT_EQ(other.messages[3], stepMsg("verify", "warn", "Diverso dall'originale")) << other.log;
  EXPECT_FALSE(realSystem().fileExists(installedExe())) << "the installer ran";
}

// An earlier installation ended before making the service (the executable alone is there): the
// service is created through the service manager, as RustDesk's own script does, and no RustDesk
// window opens (its --install-service would open its main window and kill every other rustdesk.exe).
TEST_F(InstallationOnWine, MissingServiceIsCreatedWithoutOpeningRustDesk) {
  installBeforehand("installer_no_service = 1\n");
  ASSERT_FALSE(realServiceManager().open("RustDesk").ok());
  // The user's own tray (the installer's went with it): --install-service would kill it.
  Result<std::unique_ptr<RunningProcess>> userTray =
      realProcessRunner().start(installedExe(), {"--tray"}, 200s);
  ASSERT_FALSE(userTray.err) << userTray.err.message();
  std::vector<DWORD> before;
  for (int i = 0; i < 100 && before.size() < 2; ++i, std::this_thread::sleep_for(50ms)) before = trayPids();
  ASSERT_EQ(before.size(), 2u);
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out);
  EXPECT_NE(out.log.find("servizio RustDesk assente: lo creo"), std::string::npos) << out.log;
  EXPECT_EQ(out.log.find("--install-service"), std::string::npos) << out.log;
  const std::vector<DWORD> trays = trayPids();
  ASSERT_EQ(trays, before);
  EXPECT_TRUE(stillRunning(trays[1]));
  userTray.value->endJob();
}

// The program as a whole is left (its window closed) while Windows Installer installs: the
// program ends with status 0, and the installation goes on to its end, leaving RustDesk installed
// with its service.
TEST_F(InstallationOnWine, LeavingDuringTheInstallationLetsTheInstallerFinish) {
  EXPECT_EXIT(
      {
        // Like the program's own state, none of this is destroyed when the program ends.
        auto* program = new StickProgram(stickWith(signedInstaller(), "installer_delay_ms = 3000\n"),
                                         freshFolder("programdata"), serverSettings(), systemClock());
        program->view.call("dStart");
        const PageMessage installing =
            stepMsg("install", "active", "Installazione in corso, circa un minuto");
        // Left once the page shows the step and the package's own action has begun.
        bool seen = false;
        for (int i = 0; i < 600 && !seen; ++i) {
          std::this_thread::sleep_for(100ms);
          for (const PageMessage& m : program->view.messages()) seen = seen || m == installing;
          seen = seen && readText(simConfigFolder() + "\\rdsim-calls.log").find("msi CreateStartService") !=
                             std::string::npos;
        }
        std::exit(seen && !realServiceManager().open("RustDesk").ok() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  bool service = false;
  for (int i = 0; i < 600 && !service; ++i) {
    std::this_thread::sleep_for(100ms);
    service = realServiceManager().open("RustDesk").ok();
  }
  EXPECT_TRUE(service) << "the installation did not finish";
  EXPECT_TRUE(fileThere(installedExe()));
}

TEST_F(InstallationOnWine, RustDeskAlreadyPresentIsOnlyConfigured) {
  // Installed beforehand, with one-time codes on and the service stopped and on demand.
  installBeforehand("installer_start_type = demand\n");
  const Outcome out = runFrom(stickWith(unsignedInstaller()));  // the installer beside it is not looked at
  expectConfigured(out);
  EXPECT_EQ(
      out.messages,
      cat<PageMessage>({{stepMsg("prep", "skip", "RustDesk è già presente su questo computer"),
                         stepMsg("verify", "skip", "Non serve"), stepMsg("install", "skip", "Non serve")},
                        configurationReports(passwordOf(out))}));
  EXPECT_NE(out.log.find("RustDesk già installato: true"), std::string::npos);
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  ASSERT_NE(calls.find("installer --silent-install"), std::string::npos);
  EXPECT_EQ(calls.find("installer --silent-install"), calls.rfind("installer --silent-install"))
      << "the installer ran a second time";
}

const std::string kAskTitle = "La firma digitale non risulta valida.";
const std::string kAskText =
    "Continua solo se hai scaricato tu questo file da github.com/rustdesk. Altrimenti interrompi.";

TEST_F(InstallationOnWine, UnsignedInstallerStoppedByTheUserInstallsNothing) {
  const Outcome out = runFrom(stickWith(unsignedInstaller()), {false});
  EXPECT_EQ(out.messages,
            (std::vector<PageMessage>{
                stepMsg("prep", "active", "Cerco il programma ufficiale"),
                stepMsg("prep", "done", "Dalla chiavetta: " + kPackageName),
                stepMsg("verify", "active", "Controllo la firma digitale"),
                stepMsg("verify", "warn", "Firma non valida"), askMsg(kAskTitle, kAskText),
                failMsg("verify", "Installazione interrotta: la firma digitale dell'installer non è valida.",
                        out.logPath)}));
  EXPECT_FALSE(fileThere(installedExe()));
  EXPECT_FALSE(realServiceManager().open("RustDesk").ok());
  EXPECT_NE(out.log.find("ERRORE [verify]: Installazione interrotta"), std::string::npos) << out.log;
}

TEST_F(InstallationOnWine, UnsignedInstallerContinuedByTheUserInstallsAndConfigures) {
  const Outcome out = runFrom(stickWith(unsignedInstaller()), {true});
  expectConfigured(out);
  const auto expected =
      cat<PageMessage>({{stepMsg("prep", "active", "Cerco il programma ufficiale"),
                         stepMsg("prep", "done", "Dalla chiavetta: " + kPackageName),
                         stepMsg("verify", "active", "Controllo la firma digitale"),
                         stepMsg("verify", "warn", "Firma non valida"), askMsg(kAskTitle, kAskText),
                         stepMsg("verify", "warn", "Conferma nella finestra di avviso"),
                         stepMsg("verify", "warn", "Proseguito su conferma"),
                         stepMsg("install", "active", "Installazione in corso, circa un minuto"),
                         stepMsg("install", "done", "RustDesk installato")},
                        configurationReports(passwordOf(out))});
  EXPECT_EQ(out.messages, expected);
  EXPECT_NE(out.log.find("firma non valida: l'utente ha scelto di continuare"), std::string::npos) << out.log;
  ASSERT_EQ(out.windowAsked.size(), 1u);
  EXPECT_NE(out.windowAsked[0].find("File: " + kPackageName + "\n"), std::string::npos) << out.windowAsked[0];
}

// The page said yes (as a program of the desktop user can make it say), the program's own window
// did not: nothing is installed.
TEST_F(InstallationOnWine, UnsignedInstallerNotConfirmedInTheWindowInstallsNothing) {
  windowSaysYes = false;
  const Outcome out = runFrom(stickWith(unsignedInstaller()), {true});
  ASSERT_FALSE(out.messages.empty());
  EXPECT_EQ(out.messages.back(),
            failMsg("verify", "Installazione interrotta: la firma digitale dell'installer non è valida.",
                    out.logPath));
  EXPECT_EQ(out.windowAsked.size(), 1u);
  EXPECT_FALSE(fileThere(installedExe()));
  EXPECT_FALSE(realServiceManager().open("RustDesk").ok());
}

// How RustDesk's answers are judged: "Done!" anywhere in the output of --password, on either
// stream, whatever the exit status, and nothing else ("done!" is no confirmation); an ID or an
// option value counts by what RustDesk printed, also with a non-zero exit status.
struct AnswerCase {
  const char* name;
  std::string behaviour;  // of the installed RustDesk
  bool done;              // the run ends with the done report; otherwise with the password failure
  // Done: the --password attempts judged by their output. An attempt that found no pipe, or whose
  // "Done!" the service's file did not show in time, as a loaded machine may give, is retried by
  // the run and not counted. Failed: every attempt the run made.
  std::size_t passwordAttempts;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class RustDeskAnswers : public InstallationOnWine, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RustDeskAnswers, AreJudgedByTheOutput) {
  const AnswerCase& c = GetParam();
  installBeforehand(c.behaviour);
  const Outcome out = runFrom(stickWith(""));
  ASSERT_FALSE(out.messages.empty());
  std::size_t attempts = 0;
  std::size_t answered = 0;
  for (std::size_t at = 0; (at = out.log.find("rustdesk --password ******** -> ", at)) != std::string::npos;
       ++at) {
    ++attempts;
    const std::string line = out.log.substr(at, out.log.find('\n', at) - at);
    if (line.find("(os error 2)") == std::string::npos) ++answered;
  }
  std::size_t unshown = 0;
  for (std::size_t at = 0; (at = out.log.find("senza una password nuova", at)) != std::string::npos; ++at) {
    ++unshown;
  }
  EXPECT_EQ(c.done ? answered - unshown : attempts, c.passwordAttempts) << out.log;
  if (c.done) {
    const PageMessage& done = out.messages.back();
    ASSERT_EQ(done.fn, "done") << done.arg.dump() << out.log;
    EXPECT_EQ(done.arg["id"], "123456789");
    EXPECT_NE(readText(simConfigFolder() + "\\RustDesk.toml").find(done.arg.value("password", "?")),
              std::string::npos);
    EXPECT_EQ(serviceOptions()["verification-method"], "use-permanent-password");
  } else {
    EXPECT_EQ(
        out.messages.back(),
        failMsg("password",
                "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro.",
                out.logPath));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RustDeskAnswers,
    ::testing::Values(AnswerCase{"doneInsideALongerText",
                                 "password_answer = Password changed. Done! Service notified.\n", true, 1},
                      AnswerCase{"doneOnTheErrorStream", "password_stream = stderr\n", true, 1},
                      AnswerCase{"doneWithANonZeroExit", "exit_code.password = 1\n", true, 1},
                      AnswerCase{"lowerCaseDoneIsNoConfirmation", "password_answer = done!\n", false, 6},
                      AnswerCase{"idWithANonZeroExit", "exit_code.get-id = 1\n", true, 1},
                      AnswerCase{"optionsWithANonZeroExit", "exit_code.option = 1\n", true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// RustDesk as it is: its query pipe appears only some seconds after the service reports running,
// and again after each restart; until then every command answers from the caller's own profile
// (its own ID, its own options). The run waits for the pipe and reads the service's own files.
TEST_F(InstallationOnWine, LatePipeAfterStartAndRestartStillBindsTheService) {
  installBeforehand("pipe_delay_ms = 9000\n");
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out);
  const std::string caller = readText(callerConfigFolder() + "\\RustDesk.toml");
  EXPECT_EQ(caller.find("987650001"), std::string::npos) << "the caller's own ID was asked for";
}

// The administrator's own profile holds options that would lock the technician out: approve-mode
// = click (refuses every password login), stop-service = Y (no ID server registration), a
// whitelist. Setting option by option starts from the service's own map: none of them reaches it.
TEST_F(InstallationOnWine, AdministratorOptionsNeverReachTheService) {
  installBeforehand("");
  ASSERT_TRUE(writeCallerOptions("approve-mode = 'click'\nstop-service = 'Y'\nwhitelist = '10.9.9.9'\n"));
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out);
  const TomlStrings options = serviceOptions();
  EXPECT_EQ(options.count("approve-mode"), 0u);
  EXPECT_EQ(options.count("stop-service"), 0u);
  EXPECT_EQ(options.count("whitelist"), 0u);
  EXPECT_EQ(out.log.find("approve-mode"), std::string::npos) << out.log;
}

// RustDesk's .exe installer copied the administrator's own RustDesk2.toml into the service's
// (--import-config); its Windows Installer package does not. Whatever that profile says about who
// may connect or which server and proxy are used never reaches the service nor the log.
TEST_F(InstallationOnWine, FreshInstallationTakesNothingFromTheAdministratorsProfile) {
  ASSERT_TRUE(writeCallerOptions(""));  // the folder, then the whole file as RustDesk writes it
  const std::string profile =
      "rendezvous_server = 'altro.server.example:21116'\n"
      "nat_type = 1\n"
      "serial = 3\n"
      "unlock_pin = '00pinpin'\n"
      "trusted_devices = '00trusted'\n"
      "\n"
      "[socks]\n"
      "proxy = 'proxy.example:1080'\n"
      "username = 'u'\n"
      "password = 'segreto-del-proxy'\n"
      "\n"
      "[options]\n"
      "whitelist = '10.9.9.9'\n"
      "'id-whitelist' = '999999999'\n"
      "'2fa' = 'JBSWY3DPEHPK3PXP'\n"
      "'allow-only-conn-window-open' = 'Y'\n"
      "'direct-server' = 'Y'\n"
      "'direct-access-port' = '21999'\n"
      "'approve-mode' = 'click'\n"
      "'stop-service' = 'Y'\n"
      "'custom-rendezvous-server' = 'altro.server.example'\n";
  ASSERT_TRUE(writeText(callerConfigFolder() + "\\RustDesk2.toml", profile));
  const Outcome out = runFrom(stickWith(signedInstaller()));
  expectConfigured(out);
  const TomlStrings options = serviceOptions();
  for (const char* name : {"whitelist", "id-whitelist", "2fa", "allow-only-conn-window-open", "direct-server",
                           "direct-access-port", "approve-mode", "stop-service"}) {
    EXPECT_EQ(options.count(name), 0u) << name << " reached the service";
  }
  const std::string file = readText(simConfigFolder() + "\\RustDesk2.toml");
  for (const char* text :
       {"altro.server.example", "proxy.example", "segreto-del-proxy", "00pinpin", "00trusted"}) {
    EXPECT_EQ(file.find(text), std::string::npos) << text << " is in the service's file:\n" << file;
  }
  // Windows Installer's package imports nothing from the administrator's profile.
  EXPECT_EQ(readText(simConfigFolder() + "\\rdsim-calls.log").find("import-config"), std::string::npos);
  for (const char* value : {"10.9.9.9", "JBSWY3DPEHPK3PXP", "segreto-del-proxy", "00pinpin"})
    EXPECT_EQ(out.log.find(value), std::string::npos) << value << " reached the log";
}

// The administrator's RustDesk.toml (an earlier portable RustDesk's: ID, key pair, a permanent
// password and its salt): a run that stops after the service step and before its own password
// leaves nothing of it in the service.
TEST_F(InstallationOnWine, FreshInstallationLeavesNoAdministratorPasswordInTheService) {
  ASSERT_TRUE(writeCallerOptions(""));
  ASSERT_TRUE(writeText(callerConfigFolder() + "\\RustDesk.toml",
                        "id = '555000111'\npassword = 'segreto-admin'\nsalt = 'salesale'\n"
                        "key_pair = [[1, 2], [3, 4]]\nkey_confirmed = false\n"));
  const Outcome out = runFrom(stickWith(signedInstaller(), "refuse.option = settings\n"));
  ASSERT_FALSE(out.messages.empty());
  const PageMessage& fail = out.messages.back();
  ASSERT_EQ(fail.fn, "fail") << fail.arg.dump() << out.log;
  EXPECT_EQ(fail.arg.value("step", ""), "server");
  // Windows Installer's package imports nothing: neither the password nor the ID.
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  EXPECT_EQ(calls.find("import-config"), std::string::npos) << calls;
  const std::string file = readText(simConfigFolder() + "\\RustDesk.toml");
  for (const char* text : {"segreto-admin", "salesale", "555000111"})
    EXPECT_EQ(file.find(text), std::string::npos) << text << " is in the service's file:\n" << file;
  auto main = readServiceConfig(realSystem(), systemWindowsFolder(), kRustDeskMainFile, "");
  ASSERT_TRUE(main.ok()) << main.err.message();
  EXPECT_EQ(main.value["password"], "");
  for (const char* value : {"segreto-admin", "salesale"})
    EXPECT_EQ(out.log.find(value), std::string::npos) << value << " reached the log";
}

// stop-service = Y left in the administrator's profile by RustDesk's own uninstall: a fresh
// installation creates no service at all; the run creates it once the installer is done.
TEST_F(InstallationOnWine, InstallerThatCreatesNoServiceIsFollowedByTheServiceManager) {
  ASSERT_TRUE(writeCallerOptions("stop-service = 'Y'\n"));
  const Outcome out = runFrom(stickWith(signedInstaller()));
  expectConfigured(out);
  EXPECT_NE(out.log.find("installer terminato senza creare il servizio RustDesk"), std::string::npos)
      << out.log;
  EXPECT_NE(out.log.find("servizio RustDesk assente: lo creo"), std::string::npos) << out.log;
}

// A service bound to another server is bound to ours, option by option, and verified on its file.
TEST_F(InstallationOnWine, ServiceBoundElsewhereIsBoundToOurServer) {
  installBeforehand("");
  // Set through the service's pipe once its server is up (until then only the caller's profile).
  auto held = [] {
    auto options = readServiceConfig(realSystem(), systemWindowsFolder(), kRustDeskOptionsFile, "options");
    return options.ok() && options.value["custom-rendezvous-server"] == "altro.example";
  };
  for (int i = 0; i < 40 && !held(); ++i) {
    (void)rd({"--option", "custom-rendezvous-server", "altro.example"});
    std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(held());
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out);
  EXPECT_NE(
      out.log.find("nel servizio custom-rendezvous-server=\"altro.example\": imposto \"" + kHost + "\""),
      std::string::npos)
      << out.log;
}

// The installer's temporary service (--import-config) is not RustDesk's service.
TEST_F(InstallationOnWine, TemporaryServiceOfTheInstallerIsNotTakenForTheService) {
  const Outcome out =
      runFrom(stickWith(signedInstaller(), "import_service_ms = 6000\ninstaller_service_delay_ms = 3000\n"));
  expectConfigured(out);
}

TEST_F(InstallationOnWine, CustomIdIsShown) {
  installBeforehand("id = Ufficio-PC7\n");
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out, "Ufficio-PC7");
}

// A service that never opens its pipe: nothing RustDesk prints can be trusted, --password could
// not work; the run stops at the service step.
TEST_F(InstallationOnWine, ServiceWithoutPipeStopsTheRunBeforeThePassword) {
  installBeforehand("no_pipe = 1\n");
  const Outcome out = runFrom(stickWith(""));
  ASSERT_FALSE(out.messages.empty());
  EXPECT_EQ(out.messages.back(),
            failMsg("service", "RustDesk è installato ma non risponde. Riavvia il computer e riprova.",
                    out.logPath))
      << out.log;
  EXPECT_EQ(out.log.find("--password"), std::string::npos) << out.log;
}

// A file where the children's temporary folder goes (<ProgramData>\Darvia\temp), held open by
// another program so that it can't be moved aside: the run stops at the first step that needs the
// folder, names it and the system's reason, and runs no RustDesk command.
TEST_F(InstallationOnWine, ProgramFolderThatCannotBeMadeIsNamedNotBlamedOnRustDesk) {
  installBeforehand("");
  auto programData = win::knownFolderPath(FOLDERID_ProgramData);
  ASSERT_TRUE(programData.ok()) << programData.err.message();
  const std::wstring temp = programData.value + L"\\Darvia\\temp";
  ASSERT_FALSE(win::removeTreeNoFollow(temp));
  struct Planted {
    win::FileHandle file;
    std::wstring path;
    ~Planted() {
      file.reset();
      DeleteFileW(path.c_str());
    }
  } planted{win::FileHandle(CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)),
            temp};
  ASSERT_TRUE(planted.file) << GetLastError();
  const std::string callsBefore = readText(simConfigFolder() + "\\rdsim-calls.log");

  const Outcome out = runFrom(stickWith(""));
  ASSERT_FALSE(out.messages.empty());
  const PageMessage& fail = out.messages.back();
  ASSERT_EQ(fail.fn, "fail") << fail.arg.dump() << out.log;
  EXPECT_EQ(fail.arg.value("step", ""), "service");
  const std::string message = fail.arg.value("message", "");
  const std::string cause = "Non riesco a preparare le cartelle di questo programma: " + win::narrow(temp) +
                            " non è una cartella e non si lascia spostare: ";
  EXPECT_EQ(message.rfind(cause, 0), 0u) << message;
  EXPECT_NE(message.find("Elimina o rinomina quella cartella da amministratore e riprova."),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find(".."), std::string::npos) << message;
  // This run's part of the log (a folder left by an earlier test process may hold older runs).
  const std::string log = out.log.substr(out.log.rfind("======== Darvia Assistenza"));
  EXPECT_NE(log.find("ERRORE [service]: " + cause), std::string::npos) << log;
  EXPECT_EQ(log.find("non risponde"), std::string::npos) << log;
  EXPECT_EQ(readText(simConfigFolder() + "\\rdsim-calls.log"), callsBefore) << "RustDesk was run";
}

// The ID server is never reached (a firewall, no internet): the run still ends on the done screen
// with the ID and the password, and says that the technician cannot get through yet and to call
// with the ID (a refused PC looks the same to RustDesk); the wait costs at most its 30 seconds.
TEST_F(InstallationOnWine, ServerNeverReachedIsSaidOnTheDoneScreen) {
  installBeforehand("registration = never\n");
  const auto started = std::chrono::steady_clock::now();
  const Outcome out = runFrom(stickWith(""));
  const auto took = std::chrono::steady_clock::now() - started;
  expectConfigured(out, "123456789", "no");
  const PageMessage& done = out.messages.back();
  const std::string text = done.arg.value("reachText", "");
  EXPECT_NE(text.find("Non ancora collegato al server Darvia"), std::string::npos) << text;
  EXPECT_NE(text.find("comunica l'ID"), std::string::npos) << text;
  EXPECT_EQ(out.messages[out.messages.size() - 2],
            stepMsg("final", "warn", "PC non ancora confermato dal server Darvia"));
  EXPECT_NE(out.log.find("server Darvia: registrazione non confermata entro 30s (key_confirmed non è true)"),
            std::string::npos)
      << out.log;
  EXPECT_GE(took, 30s);
}

// The ID server refuses the PC (NOT_DEPLOYED) after every start of the service: RustDesk records
// nothing, so the done screen says what can be known, and tells nobody to check a firewall.
TEST_F(InstallationOnWine, ServerThatRefusesThePcIsSaidOnTheDoneScreen) {
  installBeforehand("registration = refused\nregistration_ms = 300\n");
  const Outcome out = runFrom(stickWith(""));
  expectConfigured(out, "123456789", "no");
  const std::string reachText = out.messages.back().arg.value("reachText", "");
  EXPECT_EQ(
      reachText,
      "Non ancora collegato al server Darvia, che non ha confermato questo PC: chiama l'assistenza Darvia e "
      "comunica l'ID.");
  EXPECT_EQ(out.messages[out.messages.size() - 2],
            stepMsg("final", "warn", "PC non ancora confermato dal server Darvia"));
  const std::string calls = readText(simConfigFolder() + "\\rdsim-calls.log");
  EXPECT_NE(calls.find("server: registration refused"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("server: registration accepted"), std::string::npos) << calls;
  EXPECT_EQ(serverRegistration(realSystem(), systemWindowsFolder(), kHost).state, Registration::notConfirmed);
}

}  // namespace
}  // namespace darvia::testing
