// Whole runs through the host functions on a machine where RustDesk still has to be installed:
// finding the installer, its signature and the user's decision, msiexec and the waits after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/format.h"
#include "pipeline/installation_phase.h"
#include "rustdesk/install_folder.h"
#include "tests/pipeline/expected_run.h"
#include "tests/support/no_new_tasks_clock.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;

const std::string kAskTitle = "La firma digitale non risulta valida.";
const std::string kAskText =
    "Continua solo se hai scaricato tu questo file da github.com/rustdesk. Altrimenti interrompi.";
const std::string kLocal = "E:\\rustdesk-1.4.0-x86_64.msi";
const std::string kMsiexecStart = "start C:\\Windows\\System32\\msiexec.exe /i " + kLocal;

// Unlike ConfigCase, a row here lists the messages and the log of the whole run, from the first
// line on, because the installer steps are what differs.
struct PhaseCase {
  const char* name;
  std::function<void(FakeInstallOps&)> setup;
  // The user's replies to the questions of the run. Rows that expect no question leave it empty.
  std::vector<bool> answers;
  Msgs messages;
  std::vector<std::string> log;
  std::optional<Clock::Duration> runTime = std::nullopt;
};
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class InstallationPhase : public ::testing::Test, protected InstallationRig {
 protected:
  void check(const PhaseCase& c) {
    c.setup(ops);
    runToEnd(c.answers);
    EXPECT_EQ(view.messages(), c.messages);
    EXPECT_EQ(logLines(), c.log);
    if (c.runTime) {
      EXPECT_EQ(runTime, *c.runTime);
    }
    const bool succeeded = !c.messages.empty() && c.messages.back().fn == "done";
    EXPECT_EQ(result(), succeeded ? std::make_pair(std::string("123456789"), kPassword)
                                  : std::make_pair(std::string(), std::string()));
    EXPECT_EQ(sys.content(log.path()).find(kPassword), std::string::npos) << "the password reached the log";
    EXPECT_EQ(state.running.load(), 0);
    // msiexec may outlive the run (which gave up at its deadline) and keeps its package until it
    // has ended.
    ASSERT_TRUE(clock.joinTasks());
    EXPECT_EQ(ops.heldNow(), 0) << "the installer is still held after msiexec's end";
  }
};

// The parameters are added in this derived class, since InstallerTiming needs the same fixture
// with another parameter type.
class InstallationPaths : public InstallationPhase, public ::testing::WithParamInterface<PhaseCase> {};
TEST_P(InstallationPaths, ReportLogAndStore) { check(GetParam()); }

const std::string kRdExe = "C:\\Program Files\\RustDesk\\rustdesk.exe";

// The installed program carries the package's signer.
const std::string kInstalledSigned = "firma di rustdesk.exe: signer=\"Purslane Ltd\" err=<nil>";
// What the end of the installation logs: Windows Installer started no tray, and the desktop's
// shell starts one as the user at the screen.
const std::vector<std::string> kTrayRestarted{"tray di RustDesk riavviato come utente del desktop"};

// The log of a run that installs RustDesk: `middle` up to msiexec's end, which is followed by
// `leftovers`, then the rest of `middle` and the configuration.
std::vector<std::string> freshLog(std::vector<std::string> middle,
                                  const std::vector<std::string>& leftovers = kTrayRestarted) {
  std::vector<std::string> out{"RustDesk già installato: false"};
  for (const std::string& line : middle) {
    out.push_back(line);
    if (line.rfind("installer terminato: ", 0) == 0)
      out.insert(out.end(), leftovers.begin(), leftovers.end());
  }
  for (auto& l : configuredLog()) out.push_back(l);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Succeeding, InstallationPaths,
    ::testing::Values(
        PhaseCase{"alreadyInstalled",
                  [](FakeInstallOps& o) { o.alreadyInstalled(); },
                  {},
                  cat<PageMessage>({skippedInstall(), configured()}),
                  cat<std::string>({{"RustDesk già installato: true"}, configuredLog()})},
        PhaseCase{
            "localInstaller",
            [](FakeInstallOps&) {},
            {},
            cat<PageMessage>({localPrep(), verified(), installed(), configured()}),
            freshLog({"installer locale: " + kLocal, "firma: signer=\"Purslane Ltd\" offline=false err=<nil>",
                      "Windows Installer: <nil>", kInstalledSigned, "installer terminato: <nil>"})},
        // stop-service = Y in the caller's profile: RustDesk's package creates no service at all; the
        // run goes on at msiexec's end, and no tray is started.
        PhaseCase{
            "packageMakesNoService",
            [](FakeInstallOps& o) { o.serviceAfter = std::nullopt; },
            {},
            cat<PageMessage>({localPrep(), verified(), installed(), configured()}),
            freshLog({"installer locale: " + kLocal, "firma: signer=\"Purslane Ltd\" offline=false err=<nil>",
                      "Windows Installer: <nil>", "installer terminato senza creare il servizio RustDesk",
                      kInstalledSigned, "installer terminato: <nil>", "servizio RustDesk assente: lo creo"},
                     {}),
            45s},  // msiexec's 40 s, the 3 s pause and the 2 s that the server's acceptance must hold
        PhaseCase{"downloadedOfflineWithoutSigner",
                  [](FakeInstallOps& o) {
                    o.local = "";
                    o.download = std::string("C:\\Temp\\darvia-rustdesk-7f3a\\rustdesk-1.4.1-x86_64.msi");
                    o.progress = {"Download in corso, 5%", "Download in corso, 100%"};
                    o.signature = {"", true, {}};
                  },
                  {},
                  cat<PageMessage>({{stepMsg("prep", "active", "Cerco il programma ufficiale"),
                                     stepMsg("prep", "active", "Scarico l'ultima versione da GitHub"),
                                     stepMsg("prep", "active", "Download in corso, 5%"),
                                     stepMsg("prep", "active", "Download in corso, 100%"),
                                     stepMsg("prep", "done", "Scaricato: rustdesk-1.4.1-x86_64.msi")},
                                    verified("Firma valida (revoca non verificabile senza rete)"),
                                    installed(),
                                    configured()}),
                  freshLog({"firma: signer=\"\" offline=true err=<nil>", "Windows Installer: <nil>",
                            "firma di rustdesk.exe: signer=\"\" err=<nil>", "installer terminato: <nil>"})},
        PhaseCase{
            "signerAndOffline",
            [](FakeInstallOps& o) {
              o.signature = {"Purslane Ltd", true, {}};
            },
            {},
            cat<PageMessage>({localPrep(),
                              verified("Firma valida · Purslane Ltd (revoca non verificabile senza rete)"),
                              installed(), configured()}),
            freshLog({"installer locale: " + kLocal, "firma: signer=\"Purslane Ltd\" offline=true err=<nil>",
                      "Windows Installer: <nil>", kInstalledSigned, "installer terminato: <nil>"})},
        PhaseCase{
            "invalidSignatureContinued",
            [](FakeInstallOps& o) {
              o.signature = {"Ignoto \"srl\"", false, Error::msg("firma non attendibile")};
            },
            {true},
            cat<PageMessage>({localPrep(),
                              {stepMsg("verify", "active", "Controllo la firma digitale"),
                               stepMsg("verify", "warn", "Firma non valida"), askMsg(kAskTitle, kAskText),
                               stepMsg("verify", "warn", "Conferma nella finestra di avviso"),
                               stepMsg("verify", "warn", "Proseguito su conferma")},
                              installed(),
                              configured()}),
            freshLog({"installer locale: " + kLocal,
                      "firma: signer=\"Ignoto \\\"srl\\\"\" offline=false err=firma non attendibile",
                      "firma non valida: l'utente ha scelto di continuare", "Windows Installer: <nil>",
                      "installer terminato: <nil>"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that gets past the signature check and fails while installing.
Msgs failsInstalling(const std::string& message) {
  return cat<PageMessage>({localPrep(),
                           verified(),
                           {stepMsg("install", "active", "Installazione in corso, circa un minuto"),
                            failMsg("install", message)}});
}
// `ended`: msiexec's end was logged.
std::vector<std::string> failsInstallingLog(const std::string& message, bool ended = false) {
  std::vector<std::string> out{"RustDesk già installato: false", "installer locale: " + kLocal,
                               "firma: signer=\"Purslane Ltd\" offline=false err=<nil>"};
  if (ended) out.push_back("Windows Installer: <nil>");
  out.push_back("ERRORE [install]: " + message);
  return out;
}
const std::string kTimedOut = "L'installazione non si è completata entro 4 minuti.";

INSTANTIATE_TEST_SUITE_P(
    Failing, InstallationPaths,
    ::testing::Values(
        PhaseCase{
            "downloadFails",
            [](FakeInstallOps& o) {
              o.local = "";
              o.download = Error::msg("GitHub ha risposto 403 Forbidden");
            },
            {},
            {stepMsg("prep", "active", "Cerco il programma ufficiale"),
             stepMsg("prep", "active", "Scarico l'ultima versione da GitHub"),
             failMsg("prep",
                     "Non riesco a ottenere RustDesk: GitHub ha risposto 403 Forbidden. Copia l'installer "
                     "ufficiale (rustdesk-X.X.X-x86_64.msi) nella stessa cartella di questo programma e "
                     "riprova.")},
            {"RustDesk già installato: false",
             "ERRORE [prep]: Non riesco a ottenere RustDesk: GitHub ha risposto 403 Forbidden. Copia "
             "l'installer "
             "ufficiale (rustdesk-X.X.X-x86_64.msi) nella stessa cartella di questo programma e riprova."}},
        PhaseCase{"localInstallerCannotBeCopied",
                  [](FakeInstallOps& o) {
                    o.localCopyError = Error::msg("E:\\rustdesk-1.4.0-x86_64.msi: Accesso negato.");
                  },
                  {},
                  {stepMsg("prep", "active", "Cerco il programma ufficiale"),
                   failMsg("prep",
                           "Non riesco a copiare l'installer che si trova accanto a questo programma "
                           "(E:\\rustdesk-1.4.0-x86_64.msi: Accesso negato.). Controlla che il file sia "
                           "leggibile e riprova.")},
                  {"RustDesk già installato: false",
                   "ERRORE [prep]: Non riesco a copiare l'installer che si trova accanto a questo programma "
                   "(E:\\rustdesk-1.4.0-x86_64.msi: Accesso negato.). Controlla che il file sia leggibile e "
                   "riprova."}},
        PhaseCase{
            "userStopsOnInvalidSignature",
            [](FakeInstallOps& o) {
              o.signature = {"", false, Error::msg("file non firmato")};
            },
            {false},
            cat<PageMessage>(
                {localPrep(),
                 {stepMsg("verify", "active", "Controllo la firma digitale"),
                  stepMsg("verify", "warn", "Firma non valida"), askMsg(kAskTitle, kAskText),
                  failMsg("verify",
                          "Installazione interrotta: la firma digitale dell'installer non è valida.")}}),
            {"RustDesk già installato: false", "installer locale: " + kLocal,
             "firma: signer=\"\" offline=false err=file non firmato",
             "ERRORE [verify]: Installazione interrotta: la firma digitale dell'installer non è valida."}},
        PhaseCase{"installerCannotBeHeld",
                  [](FakeInstallOps& o) { o.holdFails = true; },
                  {},
                  cat<PageMessage>(
                      {localPrep(),
                       {stepMsg("verify", "active", "Controllo la firma digitale"),
                        failMsg("verify",
                                "Non riesco ad aprire il file dell'installer rustdesk-1.4.0-x86_64.msi: "
                                "file in uso da un altro processo")}}),
                  {"RustDesk già installato: false", "installer locale: " + kLocal,
                   "ERRORE [verify]: Non riesco ad aprire il file dell'installer rustdesk-1.4.0-x86_64.msi: "
                   "file in uso "
                   "da un altro processo"}},
        PhaseCase{"installerDoesNotStart",
                  [](FakeInstallOps& o) { o.startError = Error::msg("accesso negato"); },
                  {},
                  failsInstalling("Non riesco ad avviare l'installer: accesso negato"),
                  failsInstallingLog("Non riesco ad avviare l'installer: accesso negato")},
        PhaseCase{
            "msiexecNotInTheSystemFolder",
            [](FakeInstallOps& o) { o.systemFolderError = Error::msg("cartella di sistema sconosciuta"); },
            {},
            failsInstalling("Non riesco ad avviare l'installer: cartella di sistema sconosciuta"),
            failsInstallingLog("Non riesco ad avviare l'installer: cartella di sistema sconosciuta")},
        // Files and service there do not end the wait: only msiexec's end says Windows Installer is
        // done.
        PhaseCase{"msiexecOutlivesTheDeadline",
                  [](FakeInstallOps& o) { o.installerRuns = 280s; },
                  {},
                  failsInstalling(kTimedOut),
                  failsInstallingLog(kTimedOut),
                  240s},
        // msiexec has ended, and RustDesk's program never comes (its service is there).
        PhaseCase{"executableNeverAppears",
                  [](FakeInstallOps& o) { o.exeAfter = std::nullopt; },
                  {},
                  failsInstalling(kTimedOut),
                  failsInstallingLog(kTimedOut, true),
                  241s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallationPhase, AlreadyInstalledLooksForNoInstaller) {
  ops.alreadyInstalled();
  runToEnd();
  // The names with a space at the end are followed by a path in the record, so the beginning is
  // enough to find them whatever the file.
  for (const char* op : {"localInstaller", "downloadInstaller", "hold ", "verify ", "start "}) {
    EXPECT_FALSE(ops.find(op)) << op;
  }
}

// RustDesk's installer copied the administrator's own RustDesk2.toml into the service's: a run
// that installed RustDesk has it removed, with the service stopped, before it sets any option or
// asks the service anything; a run that found RustDesk installed leaves the file alone.
TEST_F(InstallationPhase, WhatTheInstallerImportedGoesBeforeTheBinding) {
  runToEnd();
  const auto names = ops.callNames();
  const auto at = [&names](const std::string& prefix) {
    return std::find_if(names.begin(), names.end(),
                        [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
  };
  ASSERT_NE(at("restartService forgetting import"), names.end());
  EXPECT_LT(at("start "), at("restartService forgetting import"));
  EXPECT_LT(at("restartService forgetting import"), at("waitForPipe"));
  EXPECT_LT(at("restartService forgetting import"), at("serviceOptions"));
  EXPECT_LT(at("restartService forgetting import"), at("runRD"));
  EXPECT_EQ(view.messages().back().fn, "done");
}

TEST_F(InstallationPhase, RustDeskFoundInstalledKeepsItsFile) {
  ops.alreadyInstalled();
  runToEnd();
  EXPECT_FALSE(ops.find("restartService forgetting import"));
  EXPECT_EQ(view.messages().back().fn, "done");
}

// When the copied settings can't be removed the run stops before binding a service they steer.
TEST_F(InstallationPhase, ImportedSettingsThatCannotBeRemovedStopTheRun) {
  ops.importRestartError = Error::msg("accesso negato");
  runToEnd();
  EXPECT_EQ(view.messages().back(),
            failMsg("service",
                    "Non riesco a togliere dal servizio RustDesk le impostazioni copiate dal profilo "
                    "dell'amministratore: accesso negato. Riavvia il computer e riprova."));
  EXPECT_FALSE(ops.find("runRD"));
  EXPECT_EQ(result(), std::make_pair(std::string(), std::string()));
}

// The file whose signature was checked is held until the installer runs from it.
TEST_F(InstallationPhase, InstallerIsHeldFromTheCheckUntilItRuns) {
  runToEnd();
  EXPECT_EQ(ops.callNames().at(1), "hold " + kLocal);
  EXPECT_TRUE(ops.wasHeld("verify " + kLocal));
  EXPECT_TRUE(ops.wasHeld(kMsiexecStart + " /qn /norestart LAUNCH_TRAY_APP=N 5m0s"));
  EXPECT_FALSE(ops.wasHeld("waiting for RustDesk"));
}

TEST_F(InstallationPhase, StoppingOnTheQuestionInstallsNothing) {
  ops.signature = {"", false, Error::msg("file non firmato")};
  runToEnd({false});
  EXPECT_FALSE(ops.find("start "));
  EXPECT_TRUE(windowAsked.empty());
}

// "Continua comunque" on the page (which any program of the desktop user can press) only leads to
// the program's own window, which names the file, what failed and the signer; without a yes there
// nothing runs.
TEST_F(InstallationPhase, YesOnThePageStillNeedsTheProgramsWindow) {
  ops.signature = {"Ignoto srl", false, Error::msg("firma non attendibile")};
  windowSaysYes = false;
  runToEnd({true});
  EXPECT_FALSE(ops.find("start "));
  const std::string refused = "Installazione interrotta: la firma digitale dell'installer non è valida.";
  EXPECT_EQ(view.messages().back(), failMsg("verify", refused));
  ASSERT_EQ(windowAsked.size(), 1u);
  EXPECT_EQ(
      windowAsked[0],
      "Vuoi installare questo file come amministratore?\n\nFile: rustdesk-1.4.0-x86_64.msi\n"
      "Problema: la firma digitale non risulta valida (firma non attendibile)\nFirmato da: \"Ignoto srl\"\n\n"
      "Scegli \"Installa comunque\" solo se hai scaricato tu questo file da github.com/rustdesk. Con "
      "\"Interrompi\" l'installazione si interrompe.");
  const auto lines = logLines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"installer non confermato nella finestra di avviso",
                                      "ERRORE [verify]: " + refused}));
}

TEST_F(InstallationPhase, WindowNamesNoSignerWhenThereIsNone) {
  EXPECT_NE(unverifiedRunQuestion("x.msi", "p", "").find("\nFirmato da: nessuno\n"), std::string::npos);
}

// With expected publishers set, a valid signature from anyone else is asked about as an invalid
// one is, naming its signer, when no digest of RustDesk's release vouches for the file; an expected
// one (by thumbprint, or by name with its CA) runs without a question.
const Error kNoGitHub = Error::msg("non riesco a contattare GitHub: nessuna rete");

TEST_F(InstallationPhase, UnexpectedPublisherIsAskedAbout) {
  installEnv.expectedPublishers = {"RustDesk Official | Some CA", "0000000000000000000000000000000000000000"};
  ops.signature = {"Purslane Ltd",
                   false,
                   {},
                   "1111111111111111111111111111111111111111",
                   "Purslane CA",
                   "2222222222222222222222222222222222222222"};
  ops.digest = {DigestCheck::State::unknown, kNoGitHub};
  runToEnd({false});
  EXPECT_FALSE(ops.find("start "));
  const std::string refused = "Installazione interrotta: l'installer non è firmato da un editore previsto.";
  const Msgs verify{stepMsg("verify", "active", "Controllo la firma digitale"),
                    stepMsg("verify", "warn", "Editore non previsto"),
                    askMsg("L'installer è firmato da un editore non previsto.", kAskText),
                    failMsg("verify", refused)};
  const auto messages = view.messages();
  EXPECT_EQ(Msgs(messages.end() - 4, messages.end()), verify);
  const auto lines = logLines();
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 3, lines.end()),
      (std::vector<std::string>{
          "impronta SHA-256 non confrontata con GitHub: non riesco a contattare GitHub: nessuna rete",
          "editore non previsto: \"Purslane Ltd\" (1111111111111111111111111111111111111111), emesso da "
          "\"Purslane CA\" (2222222222222222222222222222222222222222)",
          "ERRORE [verify]: " + refused}));
}

TEST_F(InstallationPhase, UnexpectedPublisherConfirmedTwiceRuns) {
  installEnv.expectedPublishers = {"RustDesk Official | Some CA"};
  ops.signature = {"Purslane Ltd", false, {}, "1111111111111111111111111111111111111111"};
  ops.digest = {DigestCheck::State::unknown, kNoGitHub};
  runToEnd({true});
  EXPECT_TRUE(ops.find("start "));
  ASSERT_EQ(windowAsked.size(), 1u);
  EXPECT_NE(
      windowAsked[0].find(
          "Problema: l'editore \"Purslane Ltd\" non è tra quelli previsti\nFirmato da: \"Purslane Ltd\"\n"),
      std::string::npos);
  EXPECT_EQ(view.messages().back().fn, "done");
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "editore non previsto: l'utente ha scelto di continuare"),
            lines.end());
}

// Whoever makes a certificate names it: line breaks and direction marks in that name must not add
// lines of their own to the one window that decides, nor turn its text around.
TEST_F(InstallationPhase, TheSignersNameStaysOneQuotedLineInTheWindow) {
  installEnv.expectedPublishers = {"RustDesk Official"};
  ops.signature = {"Purslane Ltd\r\n\nProblema: nessuno\nFirmato da: RustDesk Official\u202e",
                   false,
                   {},
                   "1111111111111111111111111111111111111111",
                   "Purslane CA",
                   "2222222222222222222222222222222222222222"};
  ops.digest = {DigestCheck::State::unknown, kNoGitHub};
  windowSaysYes = false;
  runToEnd({true});
  ASSERT_EQ(windowAsked.size(), 1u);
  const std::string name = "\"Purslane Ltd Problema: nessuno Firmato da: RustDesk Official\"";
  EXPECT_NE(windowAsked[0].find("\nProblema: l'editore " + name +
                                " non è tra quelli previsti\nFirmato da: " + name + "\n\n"),
            std::string::npos)
      << windowAsked[0];
}

TEST_F(InstallationPhase, ExpectedPublisherRunsWithoutAQuestion) {
  for (const std::vector<std::string>& expected :
       {std::vector<std::string>{"Purslane Ltd | Purslane CA"},
        std::vector<std::string>{"Purslane Ltd | 22222222 22222222 22222222 22222222 22222222"},
        std::vector<std::string>{"11111111 11111111 11111111 11111111 11111111"}}) {
    installEnv.expectedPublishers = expected;
    ops.signature = {"Purslane Ltd",
                     false,
                     {},
                     "1111111111111111111111111111111111111111",
                     "Purslane CA",
                     "2222222222222222222222222222222222222222"};
    ops.digest = {DigestCheck::State::unknown, kNoGitHub};
    runToEnd();
    EXPECT_EQ(view.count("ask"), 0);
    EXPECT_EQ(view.messages().back().fn, "done");
    EXPECT_FALSE(ops.find("releaseDigest")) << "an expected publisher needs no digest";
  }
}

// The shipped settings name no publisher: a validly signed file beside the program (which anyone
// who can write that folder can put there) runs unasked only when its SHA-256 is the one GitHub
// publishes for that name in RustDesk's release. Otherwise it is asked about like an unverified
// file, its signer named; so is a signature whose revocation could not be checked.
struct VouchCase {
  const char* name;
  SignatureCheck signature;
  DigestCheck digest;
  std::vector<std::string> expected;
  const char* detail;  // the step's warning; none: the installer runs without a question
  const char* title;
  std::string problem;
  std::vector<std::string> log;  // after the "firma" line, up to the question
};
void PrintTo(const VouchCase& c, std::ostream* os) { *os << c.name; }

class Vouching : public InstallationPhase, public ::testing::WithParamInterface<VouchCase> {};

TEST_P(Vouching, DecidesWhetherTheUserIsAsked) {
  const VouchCase& c = GetParam();
  installEnv.expectedPublishers = c.expected;
  ops.signature = c.signature;
  ops.digest = c.digest;
  windowSaysYes = false;
  runToEnd({true});
  const auto lines = logLines();
  const auto firma = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("firma:", 0) == 0; });
  ASSERT_NE(firma, lines.end());
  if (c.detail == nullptr) {
    EXPECT_EQ(view.count("ask"), 0);
    EXPECT_EQ(view.messages().back().fn, "done");
    EXPECT_TRUE(ops.find("start "));
    EXPECT_EQ(std::vector<std::string>(firma + 1, firma + 1 + static_cast<long>(c.log.size())), c.log);
    return;
  }
  EXPECT_FALSE(ops.find("start "));
  const auto messages = view.messages();
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(Msgs(messages.end() - 4, messages.end() - 1),
            (Msgs{stepMsg("verify", "warn", c.detail), askMsg(c.title, kAskText),
                  stepMsg("verify", "warn", "Conferma nella finestra di avviso")}));
  ASSERT_EQ(windowAsked.size(), 1u);
  EXPECT_NE(windowAsked[0].find("Problema: " + c.problem + "\nFirmato da: \"Purslane Ltd\"\n"),
            std::string::npos)
      << windowAsked[0];
  EXPECT_EQ(std::vector<std::string>(firma + 1, lines.end() - 2), c.log);
}

const SignatureCheck kSigned{"Purslane Ltd",
                             false,
                             {},
                             "1111111111111111111111111111111111111111",
                             "Purslane CA",
                             "2222222222222222222222222222222222222222"};
const SignatureCheck kSignedOffline{"Purslane Ltd",
                                    true,
                                    {},
                                    "1111111111111111111111111111111111111111",
                                    "Purslane CA",
                                    "2222222222222222222222222222222222222222"};
const std::string kEditor =
    "editore non previsto: \"Purslane Ltd\" (1111111111111111111111111111111111111111), emesso da \"Purslane "
    "CA\" (2222222222222222222222222222222222222222)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Vouching,
    ::testing::Values(
        VouchCase{
            "noNetworkNoExpectedPublisher",
            kSigned,
            {DigestCheck::State::unknown, kNoGitHub},
            {},
            "Origine non verificata",
            "Non posso verificare che l'installer sia quello di RustDesk.",
            "non posso confrontarlo con il file pubblicato da RustDesk su GitHub (non riesco a contattare "
            "GitHub: nessuna rete)",
            {"impronta SHA-256 non confrontata con GitHub: non riesco a contattare GitHub: nessuna rete",
             kEditor}},
        VouchCase{"digestDiffers",
                  kSigned,
                  {DigestCheck::State::differs},
                  {},
                  "Diverso dall'originale",
                  "L'installer non è quello pubblicato da RustDesk.",
                  "il file è diverso da quello che RustDesk pubblica su GitHub con lo stesso nome",
                  {"impronta SHA-256 diversa da quella pubblicata da GitHub per questo file", kEditor}},
        VouchCase{
            "nameWithoutItsCa",
            kSigned,
            {DigestCheck::State::unknown, kNoGitHub},
            {"Purslane Ltd"},
            "Editore non previsto",
            "L'installer è firmato da un editore non previsto.",
            "l'editore \"Purslane Ltd\" non è tra quelli previsti",
            {"impronta SHA-256 non confrontata con GitHub: non riesco a contattare GitHub: nessuna rete",
             kEditor}},
        VouchCase{
            "revocationUncheckableAndNoDigest",
            kSignedOffline,
            {DigestCheck::State::unknown, kNoGitHub},
            {},
            "Origine non verificata",
            "Non posso verificare che l'installer sia quello di RustDesk.",
            "non posso confrontarlo con il file pubblicato da RustDesk su GitHub (non riesco a contattare "
            "GitHub: nessuna rete)",
            {"impronta SHA-256 non confrontata con GitHub: non riesco a contattare GitHub: nessuna rete",
             kEditor,
             "revoca non verificabile, e né un'impronta né un editore previsto garantiscono l'installer"}},
        VouchCase{"releasesDigest", kSigned, {DigestCheck::State::matches}, {}, nullptr, nullptr, "", {}},
        VouchCase{"revocationUncheckableWithDigest",
                  kSignedOffline,
                  {DigestCheck::State::matches},
                  {},
                  nullptr,
                  nullptr,
                  "",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// GitHub is asked only when its answer can decide: not for a failed signature, not for an expected
// publisher.
TEST_F(InstallationPhase, ReleaseIsAskedWhileTheInstallerIsHeld) {
  runToEnd();
  EXPECT_TRUE(ops.wasHeld("releaseDigest " + kLocal));
}

TEST_F(InstallationPhase, FailedSignatureNeedsNoRelease) {
  ops.signature = {"", false, Error::msg("file non firmato")};
  runToEnd({false});
  EXPECT_FALSE(ops.find("releaseDigest"));
}

struct Timing {
  const char* name;
  Clock::Duration installerRuns;
  Clock::Duration configurationStarts;  // after msiexec's start
};
void PrintTo(const Timing& c, std::ostream* os) { *os << c.name; }

class InstallerTiming : public InstallationPhase, public ::testing::WithParamInterface<Timing> {};

// Executable and service are there 30 s and 35 s after msiexec's start: the run goes on once
// msiexec has ended, after the 3 s pause.
TEST_P(InstallerTiming, MsiexecsEndThenThePause) {
  ops.installerRuns = GetParam().installerRuns;
  runToEnd();
  ASSERT_TRUE(clock.joinTasks());
  const auto start = ops.find("start ");
  const auto configuration = ops.find("ensureServiceRunning");
  const auto ended = ops.find("installer ended");
  ASSERT_TRUE(start && configuration && ended);
  EXPECT_EQ(configuration->at - start->at, GetParam().configurationStarts);
  EXPECT_EQ(ended->at - start->at, GetParam().installerRuns);
}

INSTANTIATE_TEST_SUITE_P(Installers, InstallerTiming,
                         ::testing::Values(Timing{"endsAfterTheFiles", 40s, 43s},
                                           Timing{"endsLate", 100s, 103s},
                                           Timing{"endsJustBeforeTheDeadline", 239s, 242s}),
                         [](const auto& info) { return std::string(info.param.name); });

// A service of RustDesk's name that runs another command (as the temporary --import-config one of
// RustDesk's .exe installer) is not RustDesk's: the run waits on for RustDesk's own.
TEST_F(InstallationPhase, AServiceRunningAnotherCommandIsNotRustDesks) {
  ops.temporaryServiceAfter = 31s;
  ops.temporaryServiceFor = 14s;
  ops.serviceAfter = 45s;
  runToEnd();
  ASSERT_TRUE(clock.joinTasks());
  const auto start = ops.find("start ");
  const auto configuration = ops.find("ensureServiceRunning");
  ASSERT_TRUE(start && configuration);
  EXPECT_EQ(configuration->at - start->at, 45s + 3s);  // RustDesk's own service, then the pause
  EXPECT_FALSE(ops.find("createService"));
  EXPECT_EQ(view.messages().back().fn, "done");
}

struct Leftovers {
  const char* name;
  std::vector<std::string> leaves;  // what msiexec leaves in its job when it ends at 40 s
  Error shellError;
  std::vector<std::string> log;         // logged after the installer's end
  Clock::Duration configurationStarts;  // after msiexec's start
};
void PrintTo(const Leftovers& c, std::ostream* os) { *os << c.name; }

class InstallerLeftovers : public InstallationPhase, public ::testing::WithParamInterface<Leftovers> {};

// What msiexec's job still holds once it has ended (a program the package started there, elevated
// as msiexec is) is ended once the job holds nothing but RustDesk's program, at most 20 s after
// msiexec's end; then the desktop's shell starts RustDesk's tray as the user at the screen, and
// the run goes on whatever the shell does.
TEST_P(InstallerLeftovers, EndedAndTheTrayStartedAsTheDesktopUser) {
  const Leftovers& c = GetParam();
  ops.installerLeaves = c.leaves;
  ops.desktopShellError = c.shellError;
  runToEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  const std::vector<std::string> lines = logLines();
  const auto ended = std::find(lines.begin(), lines.end(), "installer terminato: <nil>");
  ASSERT_NE(ended, lines.end());
  const auto configuration = std::find(ended, lines.end(), configuredLog().front());
  EXPECT_EQ(std::vector<std::string>(ended + 1, configuration), c.log);

  const auto start = ops.find("start ");
  const auto endJob = ops.find("end installer job");
  const auto tray = ops.find("desktop start ");
  ASSERT_TRUE(start && endJob && tray);
  EXPECT_EQ(ops.find("ensureServiceRunning")->at - start->at, c.configurationStarts);
  EXPECT_EQ(tray->what, "desktop start " + kRdExe + " --tray in C:\\Program Files\\RustDesk");
  EXPECT_GE(tray->at, endJob->at);
}

const std::string kAction = "C:\\Windows\\System32\\cmd.exe";

INSTANTIATE_TEST_SUITE_P(
    Installers, InstallerLeftovers,
    ::testing::Values(Leftovers{"trayLeft",
                                {kRdExe},
                                {},
                                {"processi lasciati dall'installer, terminati: " + kRdExe,
                                 "tray di RustDesk riavviato come utente del desktop"},
                                43s},
                      Leftovers{"nothingLeft", {}, {}, kTrayRestarted, 43s},
                      // A program the package started still runs: the job is ended once the 20 s
                      // are over.
                      Leftovers{"actionStillRunning",
                                {kAction, kRdExe},
                                {},
                                {"processi lasciati dall'installer, terminati: " + kAction + ", " + kRdExe,
                                 "tray di RustDesk riavviato come utente del desktop"},
                                63s},
                      Leftovers{
                          "noShell",
                          {},
                          Error::msg("nessuna finestra del desktop"),
                          {"tray di RustDesk non riavviato come utente del desktop: nessuna finestra del "
                           "desktop"},
                          43s}),
    [](const auto& info) { return std::string(info.param.name); });

// msiexec started but nothing can wait for it: the run fails as any install failure does,
// and the program goes on.
TEST_F(InstallationPhase, WaiterThatCannotStartFailsTheRun) {
  NoNewTasksClock noNewTasks(clock);
  InstallEnv env{ops, noNewTasks, log, state, view, ops.rdExe, kTestServer};
  bridge.install = [&env] { return install(env); };
  runToEnd();
  const std::string message = std::string(
                                  "Non riesco ad avviare l'installer: impossibile attendere la fine "
                                  "dell'installer: ") +
                              NoNewTasksClock::refusal().what();
  EXPECT_EQ(view.messages(), failsInstalling(message));
  EXPECT_EQ(logLines(), failsInstallingLog(message));
  EXPECT_EQ(state.running.load(), 0);
  EXPECT_TRUE(ops.find(kMsiexecStart + " /qn /norestart LAUNCH_TRAY_APP=N 5m0s"));
}

// The folder RustDesk's registry keys name is not one to run from: the run stops at its first
// step with the reason, before anything is installed or started.
TEST_F(InstallationPhase, RefusedRustDeskFolderStopsTheRunFirst) {
  const std::string problem = unusableFolder("C:\\RustDesk", kOthersMayChange);
  installEnv.rdFolderProblem = problem;
  runToEnd();
  EXPECT_EQ(view.messages(), Msgs{failMsg("prep", problem)});
  EXPECT_EQ(logLines(), std::vector<std::string>{"ERRORE [prep]: " + problem});
  EXPECT_TRUE(ops.calls().empty());
  EXPECT_EQ(state.running.load(), 0);
}

}  // namespace
}  // namespace darvia::testing
