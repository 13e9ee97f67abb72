// Whole runs through the host functions on a machine where RustDesk is already installed: the
// service, the server binding, the password and the final check, with every failure and every
// tolerated fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/format.h"
#include "pipeline/pipe_steps.h"
#include "pipeline/registration_wait.h"
#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;

// One row of the tables below: setup changes the fake machine before the run, and the other fields
// are compared with what the run produced. The messages and log leave out the part that is the
// same for an installed RustDesk, so a row starts at the service step.
struct ConfigCase {
  const char* name;
  std::function<void(FakeInstallOps&)> setup;
  Msgs messages;                 // after the three skip reports
  std::vector<std::string> log;  // after "RustDesk già installato: true"
  // Left unset, the length of the run is not checked. When set, it is compared exactly, which
  // works because the waits pass on the rig's clock and not in real time.
  std::optional<Clock::Duration> runTime = std::nullopt;
};
// gtest finds this through the namespace of ConfigCase and shows the name when a case fails.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// gtest builds a new fixture for each case, so the fake's options, errors and call counters never
// carry over from one row to the next.
class ConfigurationPhase : public ::testing::Test,
                           protected InstallationRig,
                           public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationPhase, ReportsLogsAndStores) {
  const ConfigCase& c = GetParam();
  // This comes before the row's setup, so that a row can take something back. serviceNotCreated,
  // for example, removes the service again while the program stays installed.
  ops.alreadyInstalled();
  c.setup(ops);
  runToEnd();
  // Whole lists are compared, so an extra, missing or reordered page message fails the case just
  // as a wrong text does.
  EXPECT_EQ(view.messages(), cat<PageMessage>({skippedInstall(), c.messages}));
  EXPECT_EQ(logLines(), cat<std::string>({{"RustDesk già installato: true"}, c.log}));
  if (c.runTime) {
    EXPECT_EQ(runTime, *c.runTime);
  }
  // The expected outcome follows from the row's last message, so no row needs a separate flag. A
  // row must therefore list at least one message, as back() on an empty list is undefined.
  const bool succeeded = c.messages.back().fn == "done";
  // A failed run must hand out neither ID nor password, even when it fails after RustDesk has
  // accepted the password, as in oneTimeCodesStayOn.
  EXPECT_EQ(result(), succeeded ? std::make_pair(std::string("123456789"), kPassword)
                                : std::make_pair(std::string(), std::string()));
  // Only a finished run promises the service's options. A failing row such as keyNotTaken ends on
  // purpose with an option that did not hold.
  if (succeeded) {
    EXPECT_EQ(ops.options["key"], kTestServer.serverKey);
    EXPECT_EQ(ops.options["verification-method"], "use-permanent-password");
  }
  // Checked for failed runs too, since an error line that quoted a command could carry the
  // password as easily as a normal line.
  EXPECT_EQ(sys.content(log.path()).find(kPassword), std::string::npos) << "the password reached the log";
}

// Takes the messages by copy and closes them with the failure, so the list ends in a message other
// than "done" and the test expects an empty result.
Msgs failAfter(Msgs before, const std::string& step, const std::string& message) {
  before.push_back(failMsg(step, message));
  return before;
}

// Used both as the error given to the fake and inside the expected text, which shows that the run
// passes the cause on unchanged.
const std::string kRestartErr = "il servizio RustDesk non ha cambiato stato entro 45s";
// Logged once for each attempt to create the service: three times in serviceNotCreated, once when
// the first attempt works.
const std::string kCreating = "servizio RustDesk assente: lo creo";
const std::string kNoPipe = "il servizio RustDesk non ha aperto la sua pipe entro 1m0s";
// The argument is the one of a real service but the program lies in another folder, so a check of
// the argument alone would accept it. The quotes belong to the command line and appear escaped in
// the log through quote().
const std::string kOtherService = "\"C:\\Program Files\\Altro\\rustdesk.exe\" --service";

// The messages up to the moment the server step has begun but not ended, which is the common start
// of the failures in that step.
Msgs serverActive() {
  return cat<PageMessage>(
      {serviceDone(), {stepMsg("server", "active", "Collego RustDesk a rd.test.example")}});
}

// Spells out the repeated log lines of an option that is set again and again without holding.
std::vector<std::string> times(int n, const std::string& line) { return std::vector<std::string>(n, line); }

INSTANTIATE_TEST_SUITE_P(
    Failing, ConfigurationPhase,
    ::testing::Values(
        ConfigCase{"serviceNotCreated",
                   [](FakeInstallOps& o) {
                     o.servicePresent = false;
                     o.createError = Error::msg("accesso negato");
                   },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "Il servizio RustDesk non è stato creato."),
                   cat<std::string>({{kCreating, "creazione del servizio RustDesk: accesso negato", kCreating,
                                      "creazione del servizio RustDesk: accesso negato", kCreating,
                                      "creazione del servizio RustDesk: accesso negato"},
                                     {"ERRORE [service]: Il servizio RustDesk non è stato creato."}}),
                   60s},
        ConfigCase{"serviceOfAnotherProgram", [](FakeInstallOps& o) { o.serviceCommandText = kOtherService; },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "Il servizio RustDesk non avvia il programma installato. Disinstalla RustDesk e riprova."),
                   {"il servizio RustDesk esegue " + quote(kOtherService),
                    "ERRORE [service]: Il servizio RustDesk non avvia il programma installato. Disinstalla RustDesk "
                    "e riprova."},
                   60s},
        ConfigCase{"serviceDoesNotRun",
                   [](FakeInstallOps& o) {
                     o.ensureError = Error::msg("non riesco ad avviare il servizio RustDesk: accesso negato");
                   },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "non riesco ad avviare il servizio RustDesk: accesso negato"),
                   {"ERRORE [service]: non riesco ad avviare il servizio RustDesk: accesso negato"}},
        ConfigCase{"noPipeAfterStart", [](FakeInstallOps& o) { o.noPipeOnCall = {1}; },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "RustDesk è installato ma non risponde. Riavvia il computer e riprova."),
                   {kNoPipe, "ERRORE [service]: RustDesk è installato ma non risponde. Riavvia il computer e riprova."},
                   60s},
        ConfigCase{"noIdAfterStart", [](FakeInstallOps& o) { o.noIdOnCall = {1}; },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "RustDesk è installato ma non risponde. Riavvia il computer e riprova."),
                   {"ERRORE [service]: RustDesk è installato ma non risponde. Riavvia il computer e riprova."}, 30s},
        // RustDesk's two refusals, whatever command they answer, say what to do.
        ConfigCase{"settingsDisabled", [](FakeInstallOps& o) { o.refusal = "Settings are disabled!"; },
                   failAfter(serverActive(), "server",
                             "Le impostazioni di RustDesk sono bloccate su questo computer. Chiedi a chi gestisce "
                             "il PC di sbloccarle e riprova."),
                   {"nel servizio custom-rendezvous-server=\"\": imposto \"rd.test.example\"",
                    "ERRORE [server]: Le impostazioni di RustDesk sono bloccate su questo computer. Chiedi a chi "
                    "gestisce il PC di sbloccarle e riprova."}},
        ConfigCase{"notInstalledForRustDesk",
                   [](FakeInstallOps& o) {
                     o.options = o.configImports;
                     o.refusal = "Installation and administrative privileges required!";
                   },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica")}}),
                             "password",
                             "RustDesk non si considera installato su questo computer e rifiuta le impostazioni. "
                             "Disinstalla RustDesk e avvia di nuovo questo programma."),
                   {kVerified,
                    "ERRORE [password]: RustDesk non si considera installato su questo computer e rifiuta le "
                    "impostazioni. Disinstalla RustDesk e avvia di nuovo questo programma."}},
        // Someone else serves RustDesk's pipe: the password is never sent.
        ConfigCase{"pipeSquatted", [](FakeInstallOps& o) { o.pipeSquatted = true; },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "Un altro programma risponde al posto di RustDesk su questo computer: per sicurezza "
                             "non proseguo. Riavvia il computer e riprova; se si ripete, chiama l'assistenza Darvia."),
                   {"ERRORE [service]: Un altro programma risponde al posto di RustDesk su questo computer: per "
                    "sicurezza non proseguo. Riavvia il computer e riprova; se si ripete, chiama l'assistenza "
                    "Darvia."}},
        ConfigCase{"restartFails", [](FakeInstallOps& o) { o.restartErrors[1] = Error::msg(kRestartErr); },
                   failAfter(serverActive(), "server", "Server impostato, ma il servizio non riparte: " + kRestartErr),
                   bound({"ERRORE [server]: Server impostato, ma il servizio non riparte: " + kRestartErr})},
        ConfigCase{"noPipeAfterConfig", [](FakeInstallOps& o) { o.noPipeOnCall = {2}; },
                   failAfter(serverActive(), "server", "Dopo la configurazione RustDesk non risponde."),
                   bound({kNoPipe, "ERRORE [server]: Dopo la configurazione RustDesk non risponde."})},
        ConfigCase{"keyNotTaken", [](FakeInstallOps& o) { o.unsettable = {"key"}; },
                   failAfter(serverActive(), "server",
                             "Non riesco a impostare la chiave del server: l'opzione key non risulta applicata"),
                   cat<std::string>({kBindingLog, times(2, "key diversa da quella del server: la imposto"),
                                     {"opzioni del servizio ancora diverse: key",
                                      "ERRORE [server]: Non riesco a impostare la chiave del server: l'opzione key "
                                      "non risulta applicata"}})},
        ConfigCase{"noRandomSource", [](FakeInstallOps& o) { o.password = Error::msg("BCryptGenRandom: errore 87"); },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica")}}),
                             "password", "Il generatore casuale di Windows non è disponibile: BCryptGenRandom: errore 87"),
                   bound({kVerified,
                    "ERRORE [password]: Il generatore casuale di Windows non è disponibile: BCryptGenRandom: errore 87"})},
        ConfigCase{"passwordNeverConfirmed",
                   [](FakeInstallOps& o) {
                     o.doneOnAttempt = 0;
                     o.passwordRunError = Error::msg("exit status 1");
                   },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica")}}),
                             "password",
                             "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro."),
                   bound({kVerified,
                    "ERRORE [password]: RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri "
                    "il registro."}),
                   15s},
        ConfigCase{"oneTimeCodesStayOn", [](FakeInstallOps& o) { o.unsettable = {"verification-method"}; },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica"),
                                                stepMsg("password", "active", "Disattivo il codice monouso")}}),
                             "password",
                             "Password impostata, ma non riesco a disattivare il codice monouso: l'opzione "
                             "verification-method non risulta applicata"),
                   cat<std::string>({kBindingLog, {kVerified},
                                     times(3, kSetPermanent),
                                     {"opzioni del servizio ancora diverse: verification-method",
                                      "ERRORE [password]: Password impostata, ma non riesco a disattivare il codice "
                                      "monouso: l'opzione verification-method non risulta applicata"}})},
        ConfigCase{"noPipeAfterFinalRestart", [](FakeInstallOps& o) { o.noPipeOnCall = {3}; },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(), passwordDone(),
                                               {stepMsg("final", "active", "Ultimo controllo")}}),
                             "final", "Dopo il riavvio RustDesk non risponde. Riavvia il computer e riprova."),
                   bound({kVerified, kSetPermanent, kNoPipe,
                    "ERRORE [final]: Dopo il riavvio RustDesk non risponde. Riavvia il computer e riprova."})},
        ConfigCase{"noIdAfterFinalRestart", [](FakeInstallOps& o) { o.noIdOnCall = {2}; },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(), passwordDone(),
                                               {stepMsg("final", "active", "Ultimo controllo")}}),
                             "final", "Non riesco a leggere l'ID di questo computer."),
                   bound({kVerified, kSetPermanent, "ERRORE [final]: Non riesco a leggere l'ID di questo computer."}),
                   90s},
        ConfigCase{"oneTimeCodesReturnAndStay",
                   [](FakeInstallOps& o) {
                     o.atRestart[2] = [&o] {
                       o.options["verification-method"] = "use-both-passwords";
                       o.unsettable = {"verification-method"};
                     };
                   },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(), passwordDone(),
                                               {stepMsg("final", "active", "Ultimo controllo")}}),
                             "final", "Dopo il riavvio il codice monouso risulta ancora attivo."),
                   cat<std::string>(
                       {bound({kVerified, kSetPermanent}),
                        times(3, "dopo il riavvio verification-method=\"use-both-passwords\": lo reimposto"),
                        {"opzioni del servizio ancora diverse: verification-method",
                         "ERRORE [final]: Dopo il riavvio il codice monouso risulta ancora attivo."}})}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tolerated, ConfigurationPhase,
    ::testing::Values(
        ConfigCase{"allWell", [](FakeInstallOps&) {}, configured(), configuredLog()},
        ConfigCase{"serviceMissingIsCreated", [](FakeInstallOps& o) { o.servicePresent = false; },
                   configured(), cat<std::string>({{kCreating}, configuredLog()})},
        ConfigCase{"serviceAlreadyBound",
                   [](FakeInstallOps& o) {
                     o.options = o.configImports;
                     o.options["verification-method"] = "use-permanent-password";
                   },
                   configured(),
                   {kVerified, kRegistered, "completato: ID 123456789 su PC-UFFICIO"}},
        // Options of the service's own that lock the technician out are removed; what the
        // administrator's own profile holds never reaches the service.
        ConfigCase{
            "lockingOptionsOfTheService",
            [](FakeInstallOps& o) {
              o.options["approve-mode"] = "click";
              o.options["stop-service"] = "Y";
            },
            configured(),
            cat<std::string>({kBindingLog,
                              {"nel servizio approve-mode=\"click\": imposto \"\"",
                               "nel servizio stop-service=\"Y\": imposto \"\"", kVerified, kSetPermanent,
                               kRegistered, "completato: ID 123456789 su PC-UFFICIO"}})},
        // The API server does not decide whether the technician gets through: logged, not a failure.
        ConfigCase{"apiServerDoesNotHold", [](FakeInstallOps& o) { o.unsettable = {"api-server"}; },
                   configured(),
                   cat<std::string>({kBindingLog,
                                     times(2, "api-server=\"\": lo imposto"),
                                     {"api-server non impostato: l'opzione api-server non risulta applicata"},
                                     times(3, "api-server=\"\": lo imposto"),
                                     {"api-server non impostato: l'opzione api-server non risulta applicata",
                                      kVerified, kSetPermanent, kRegistered,
                                      "completato: ID 123456789 su PC-UFFICIO"}})},
        // The ID and the password hold; an acceptance read now may be the one from before.
        ConfigCase{
            "finalRestartFails", [](FakeInstallOps& o) { o.restartErrors[2] = Error::msg(kRestartErr); },
            cat<PageMessage>({serviceDone(),
                              serverDone(),
                              passwordDone(),
                              {stepMsg("final", "active", "Ultimo controllo"),
                               stepMsg("final", "warn", "Collegamento al server Darvia non verificato"),
                               doneMsg("123456789", kPassword, "PC-UFFICIO", "no",
                                       kAcceptanceUnprovenText)}}),
            bound({kVerified, kSetPermanent, "riavvio finale del servizio: " + kRestartErr,
                   "completato: ID 123456789 su PC-UFFICIO"})},
        // RustDesk's server wrote its old map back after the final restart: mended again, but the
        // acceptance read now proves nothing.
        ConfigCase{"mendedOptionBackAfterFinalRestart",
                   [](FakeInstallOps& o) { o.atRestart[2] = [&o] { o.options["stop-service"] = "Y"; }; },
                   cat<PageMessage>(
                       {serviceDone(),
                        serverDone(),
                        passwordDone(),
                        {stepMsg("final", "active", "Ultimo controllo"),
                         stepMsg("final", "warn", "Collegamento al server Darvia non verificato"),
                         doneMsg("123456789", kPassword, "PC-UFFICIO", "no", kAcceptanceUnprovenText)}}),
                   bound({kVerified, kSetPermanent, "dopo il riavvio il servizio ha di nuovo stop-service",
                          "nel servizio stop-service=\"Y\": imposto \"\"",
                          "completato: ID 123456789 su PC-UFFICIO"})},
        ConfigCase{"passwordConfirmedOnThirdAttempt", [](FakeInstallOps& o) { o.doneOnAttempt = 3; },
                   configured(), configuredLog()},
        ConfigCase{
            "oneTimeCodesReturnAfterRestart",
            [](FakeInstallOps&
                   o) { o.atRestart[2] = [&o] { o.options["verification-method"] = "use-both-passwords"; }; },
            configured(),
            bound({kVerified, kSetPermanent,
                   "dopo il riavvio verification-method=\"use-both-passwords\": lo reimposto", kRegistered,
                   "completato: ID 123456789 su PC-UFFICIO"})},
        ConfigCase{"noHostName", [](FakeInstallOps& o) { o.host = ""; },
                   cat<PageMessage>({serviceDone(), serverDone(), passwordDone(), finalDone("")}),
                   bound({kVerified, kSetPermanent, kRegistered, "completato: ID 123456789 su "})}),
    [](const auto& info) { return std::string(info.param.name); });

// These tests read the fake's record of calls, with their order and times, where the tables above
// compare what the user and the log get to see.
class ConfigurationSteps : public ::testing::Test, protected InstallationRig {
 protected:
  // Gives the clock time of each password command, so that callers can check both the number of
  // attempts and the pauses between them.
  std::vector<Clock::Duration> passwordAttempts() {
    std::vector<Clock::Duration> at;
    for (const auto& c : ops.calls()) {
      // rfind with position 0 can match only at the start of the text, so this is a prefix test
      // that does not search the rest.
      if (c.what.rfind("runRD 1m0s --password", 0) == 0) at.push_back(c.at);
    }
    return at;
  }
};

// The password is set with up to six attempts, 3 seconds apart, and reaches RustDesk as the
// secret of its command.
TEST_F(ConfigurationSteps, PasswordAttemptsArePausedThreeSeconds) {
  ops.alreadyInstalled();
  ops.doneOnAttempt = 3;
  runToEnd();
  const auto at = passwordAttempts();
  // An assertion that stops the test, because the lines below index the list and would read past
  // its end if an attempt were missing.
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[1] - at[0], 3s);
  EXPECT_EQ(at[2] - at[1], 3s);
  // The record shows a placeholder where the password would be, so the text of the call can be
  // compared and printed without it.
  EXPECT_TRUE(ops.find("runRD 1m0s --password <secret>"));
}

TEST_F(ConfigurationSteps, PasswordGivesUpAfterSixAttempts) {
  ops.alreadyInstalled();
  // No attempt is confirmed, so the run stops only at its own limit.
  ops.doneOnAttempt = 0;
  runToEnd();
  const auto at = passwordAttempts();
  ASSERT_EQ(at.size(), 6u);
  // Six attempts have five pauses: 5 × 3 s = 15 s. The whole run of passwordNeverConfirmed lasts
  // the same 15 s, so no further pause follows the last attempt.
  EXPECT_EQ(at.back() - at.front(), 15s);
}

// A command through RustDesk's pipe, looked at before and after.
std::vector<std::string> looked(const std::string& command) {
  std::vector<std::string> calls(kPipeLooks, "look");
  calls.push_back(command);
  calls.insert(calls.end(), kPipeLooks, "look");
  return calls;
}

// A wait for RustDesk's ID whose one read gave it, looked at before and after.
std::vector<std::string> idWait(const std::string& limit) {
  return cat<std::string>({{"waitForID " + limit}, looked("runRD 15s --get-id")});
}

TEST_F(ConfigurationSteps, CommandsAndLimitsOfAFreshService) {
  ops.exePresent = true;
  runToEnd();
  const auto names = ops.callNames();
  const std::vector<std::string> expected = cat<std::string>(
      {{"fileStamp C:\\Program Files\\RustDesk\\rustdesk.exe", "createService", "ensureServiceRunning",
        "waitForPipe 1m0s"},
       idWait("30s"),
       // the binding, option by option from the service's own map: never --config
       // and each setting checked against the map before it plus that one change
       {"serviceOptions"},
       looked("runRD 20s --option custom-rendezvous-server rd.test.example"),
       {"serviceOptions"},
       looked("runRD 20s --option relay-server rd.test.example"),
       {"serviceOptions"},
       looked("runRD 20s --option key " + kTestServer.serverKey),
       {"serviceOptions"},
       looked("runRD 20s --option api-server " + kTestServer.apiServer),
       {"serviceOptions", "serviceOptions", "restartService", "waitForPipe 1m0s", "serviceOptions",
        "genPassword", "servicePasswordStorage"},
       looked("runRD 1m0s --password <secret>"),
       {"servicePasswordStorage", "forgetOwnPassword", "serviceOptions"},
       looked("runRD 20s --option verification-method use-permanent-password"),
       {"serviceOptions", "serviceOptions", "restartService forgetting acceptance", "waitForPipe 1m0s"},
       idWait("1m30s"),
       // what the final restart may have brought back, then the options' check
       {"serviceOptions", "serviceOptions",
        // accepted at once, and still after the 2 s it must hold
        "serverRegistration rd.test.example", "serverRegistration rd.test.example",
        "serverRegistration rd.test.example"},
       // the ID asked again after the registration: the same as before it, so settled
       idWait("30s"),
       // RustDesk's executable, the same at the end as at the start: not updated meanwhile
       {"fileStamp C:\\Program Files\\RustDesk\\rustdesk.exe",
        // the customer's options that may keep the technician out
        "serviceOptions"}});
  EXPECT_EQ(names, expected);
}

// The service answers "--option" too late: RustDesk sends the administrator's own map with the one
// change. What that brought (a key the service lacked, a value it had otherwise) is set back,
// masked in the log; what the service had and lost comes back.
TEST_F(ConfigurationSteps, TheAdministratorsMapSentInsteadIsTakenBackOut) {
  ops.alreadyInstalled();
  ops.options = {{"approve-mode", "password"}, {"allow-remote-restart", "Y"}};
  ops.callerOptions = {{"whitelist", "10.9.9.9"}, {"approve-mode", "click"}};
  ops.lateOptionReplies = 1;
  runToEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  EXPECT_EQ(ops.options.count("whitelist"), 0u);
  EXPECT_EQ(ops.options["approve-mode"], "password");
  EXPECT_EQ(ops.options["allow-remote-restart"], "Y");
  const auto lines = logLines();
  for (const char* name : {"approve-mode", "whitelist", "allow-remote-restart"}) {
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  format("opzione %s cambiata nel servizio oltre a custom-rendezvous-server (dal profilo "
                         "dell'amministratore): la rimetto",
                         name)),
        lines.end());
  }
  const std::string text = sys.content(log.path());
  EXPECT_EQ(text.find("10.9.9.9"), std::string::npos);
  EXPECT_EQ(text.find("approve-mode password"), std::string::npos) << "the service's own values are masked";
  EXPECT_TRUE(ops.find("runRD 20s --option whitelist "));
}

// What cannot be taken out again fails the step, naming it.
TEST_F(ConfigurationSteps, AnAdministratorsOptionThatStaysFailsTheStep) {
  ops.alreadyInstalled();
  ops.callerOptions = {{"whitelist", "10.9.9.9"}};
  ops.lateOptionReplies = 1;
  ops.unsettable = {"whitelist"};
  runToEnd();
  EXPECT_EQ(view.messages().back(),
            failMsg("server",
                    "RustDesk ha portato nel servizio impostazioni dell'amministratore che non riesco "
                    "a togliere (whitelist). Riavvia il computer e riprova."));
}

// The copy of the password RustDesk's command left in the administrator's own profile goes right
// after RustDesk confirmed it (the order of the calls: CommandsAndLimitsOfAFreshService): names
// logged; a failure there is logged and the run goes on.
TEST_F(ConfigurationSteps, ThePasswordCopyInTheAdministratorsProfileIsTakenOut) {
  for (const auto& [found, line] :
       {std::pair{Result<std::string>(std::string("\"password\", \"salt\"")),
                  std::string("tolte dal RustDesk.toml dell'amministratore: \"password\", \"salt\"")},
        std::pair{Result<std::string>(Error::msg("C:\\a\\RustDesk.toml: accesso negato")),
                  std::string("password non tolta dal profilo dell'amministratore: C:\\a\\RustDesk.toml: "
                              "accesso negato")}}) {
    InstallationRig rig;
    rig.ops.alreadyInstalled();
    rig.ops.ownPassword = found;
    rig.runToEnd();
    EXPECT_EQ(rig.view.messages().back().fn, "done");
    const auto lines = rig.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

// The customer's options that may keep the technician out stay; the log names them and the done
// screen's line says the technician may be refused, and why.
TEST_F(ConfigurationSteps, OptionsThatKeepTheTechnicianOutStayAndAreTold) {
  ops.alreadyInstalled();
  ops.options = {{"whitelist", "10.9.9.9"}, {"access-mode", "view"}};
  runToEnd();
  EXPECT_EQ(view.messages().back(),
            doneMsg("123456789", kPassword, "PC-UFFICIO", "no",
                    std::string(kRegisteredText) +
                        " Il tecnico può essere respinto: indirizzi consentiti, permessi limitati."));
  EXPECT_EQ(ops.options["whitelist"], "10.9.9.9");
  EXPECT_EQ(ops.options["access-mode"], "view");
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "opzioni del cliente che possono respingere il tecnico: whitelist, access-mode"),
            lines.end());
  EXPECT_EQ(sys.content(log.path()).find("10.9.9.9"), std::string::npos);
}

// RustDesk's auto-update replaces it during the run: no done report from a RustDesk that is gone.
TEST_F(ConfigurationSteps, ARustDeskReplacedDuringTheRunIsNoDone) {
  ops.alreadyInstalled();
  ops.atRestart[2] = [this] { ops.exeStamp = "99999:2028"; };
  runToEnd();
  // The last row is not reported done (or warned) first.
  EXPECT_EQ(view.messages()[view.messages().size() - 2],
            stepMsg("final", "active", "Attendo la conferma del server Darvia"));
  EXPECT_EQ(view.messages().back(),
            failMsg("final",
                    "RustDesk si è aggiornato da solo durante la configurazione. Premi Riprova per "
                    "controllare la nuova versione."));
  std::lock_guard lock(state.resultMu);
  EXPECT_EQ(state.resultPassword, "");
}

// Options that do not hold are set again 2 seconds apart, three times, before the step gives up.
TEST_F(ConfigurationSteps, OptionsThatDoNotHoldAreSetThreeTimes) {
  ops.alreadyInstalled();
  ops.unsettable = {"key"};
  runToEnd();
  std::vector<Clock::Duration> at;
  for (const auto& c : ops.calls()) {
    if (c.what.rfind("runRD 20s --option key ", 0) == 0) at.push_back(c.at);
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[1] - at[0], 2s);
  EXPECT_EQ(at[2] - at[1], 2s);
}

// Every attempt sends a newly drawn password; only the one RustDesk confirmed is shown.
TEST_F(ConfigurationSteps, EachPasswordAttemptSendsANewPassword) {
  ops.alreadyInstalled();
  ops.passwordDraws = {"Aa2AAAAAAAAAAAAAAAAA", "Bb3BBBBBBBBBBBBBBBBB", "Cc4CCCCCCCCCCCCCCCCC"};
  ops.doneOnAttempt = 3;
  runToEnd();
  EXPECT_EQ(ops.sentPasswords, ops.passwordDraws);
  EXPECT_EQ(result().second, "Cc4CCCCCCCCCCCCCCCCC");
  EXPECT_EQ(view.messages().back().arg["password"], "Cc4CCCCCCCCCCCCCCCCC");
}

// An acceptance an earlier run left in RustDesk.toml is removed at the final restart: with the ID
// server out of reach the done screen says so, never "Collegato".
TEST_F(ConfigurationSteps, AnOldAcceptanceDoesNotCount) {
  ops.alreadyInstalled();
  ops.staleAcceptance = true;
  ops.registeredAfter.reset();
  runToEnd();
  const auto messages = view.messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.back().arg["reach"], "no");
  EXPECT_EQ(messages[messages.size() - 2],
            stepMsg("final", "warn", "PC non ancora confermato dal server Darvia"));
  EXPECT_TRUE(ops.find("restartService forgetting acceptance"));
}

// RustDesk takes a new ID when the ID server says another machine has this one: the ID shown is
// the one it holds after the registration, read twice the same.
TEST_F(ConfigurationSteps, TheIDShownIsTheOneAfterTheRegistration) {
  ops.alreadyInstalled();
  ops.idOnCall = {{3, "1987654321"}, {4, "1987654321"}};
  runToEnd();
  EXPECT_EQ(view.messages().back().arg["id"], "1987654321");
  EXPECT_EQ(result().first, "1987654321");
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "l'ID di RustDesk è cambiato durante la registrazione: 123456789 -> 1987654321"),
            lines.end());
}

// An ID that changes again between two reads is read until two agree.
TEST_F(ConfigurationSteps, AnIDStillChangingIsReadUntilTwoAgree) {
  ops.alreadyInstalled();
  ops.idOnCall = {{3, "1987654321"}, {4, "1555555555"}, {5, "1555555555"}};
  runToEnd();
  EXPECT_EQ(view.messages().back().arg["id"], "1555555555");
}

// No copy of the service's options can be read: everything is set once through RustDesk's own
// server, the log says it could not be verified and where it looked, the server row claims no
// "verificato" and the password row no one-time codes switched off.
TEST_F(ConfigurationSteps, UnreadableServiceOptionsAreSetButNotClaimedVerified) {
  ops.alreadyInstalled();
  ops.optionsUnreadable = true;
  runToEnd();
  const auto messages = view.messages();
  EXPECT_EQ(messages.back().fn, "done");
  EXPECT_NE(std::find(messages.begin(), messages.end(), stepMsg("server", "done", "rd.test.example")),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      stepMsg("password", "warn", "20 caratteri casuali · codice monouso non verificato")),
            messages.end());
  for (const PageMessage& m : messages)
    EXPECT_EQ(m.arg.value("detail", "").find("codice monouso disattivato"), std::string::npos);
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "configurazione non verificabile su file (percorso: "
                      "\"C:"
                      "\\\\Windows\\\\ServiceProfiles\\\\LocalService\\\\AppData\\\\Roaming\\\\RustDesk\\\\co"
                      "nfig\\\\RustDesk2.toml\")"),
            lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), kVerified), lines.end());
  EXPECT_TRUE(ops.find("runRD 20s --option key " + kTestServer.serverKey));
  EXPECT_TRUE(ops.find("runRD 20s --option verification-method use-permanent-password"));
}

// Anyone may add instances to RustDesk's pipe: whichever look first reaches another program's
// instance, the run stops there, names no password as set, and gives RustDesk no command after.
TEST(PipeGuardInRuns, AnotherProgramSeenAtAnyLookEndsTheRun) {
  int looks = 0;
  {
    InstallationRig clean;
    clean.ops.alreadyInstalled();
    clean.runToEnd();
    ASSERT_EQ(clean.view.messages().back().fn, "done");
    looks = clean.ops.looks();
  }
  // Every command that counts is looked at before and after, several times.
  EXPECT_GE(looks, 2 * kPipeLooks * 6);
  for (int k = 1; k <= looks; ++k) {
    InstallationRig rig;
    rig.ops.alreadyInstalled();
    rig.ops.foreignOnLook = {k};
    rig.runToEnd();
    const PageMessage last = rig.view.messages().back();
    ASSERT_EQ(last.fn, "fail") << "look " << k;
    EXPECT_EQ(last.arg["message"], kForeignPipeText) << "look " << k;
    EXPECT_EQ(rig.ops.looks(), k) << "looked again after another program answered";
    EXPECT_EQ(rig.ops.commandsAfterForeign(), 0) << "look " << k;
    EXPECT_EQ(rig.result(), std::make_pair(std::string(), std::string()));
  }
}

// Every read of an ID wait is looked at, not just the wait's ends: another program that answered
// one read in the middle of one of the run's ID waits, seen only at the looks right after it, ends
// the run, and nothing is read after it (the next read would have given the ID).
TEST(PipeGuardInRuns, AnotherProgramAroundAReadInsideAnIdWaitEndsTheRun) {
  for (int wait = 1; wait <= 3; ++wait) {
    InstallationRig rig;
    rig.ops.alreadyInstalled();
    rig.ops.readsOnCall = {{wait, {"", ""}}};  // then the ID, at the third read
    const int middle = wait + 1;               // the waits before it read once each
    rig.ops.foreignAtRead = {middle};
    rig.runToEnd();
    const PageMessage last = rig.view.messages().back();
    ASSERT_EQ(last.fn, "fail") << "wait " << wait;
    EXPECT_EQ(last.arg["message"], kForeignPipeText) << "wait " << wait;
    const auto names = rig.ops.callNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "runRD 15s --get-id"), middle) << "wait " << wait;
    EXPECT_EQ(names.back(), "look") << "wait " << wait;
    EXPECT_EQ(rig.ops.commandsAfterForeign(), 0) << "wait " << wait;
    EXPECT_EQ(rig.result(), std::make_pair(std::string(), std::string())) << "wait " << wait;
  }
}

// Once another program has been seen, the guard neither looks nor runs anything until a new run.
TEST(PipeGuardInRuns, AnotherProgramOnceSeenStaysSeen) {
  InstallationRig rig;
  rig.ops.alreadyInstalled();
  PipeGuard guard{rig.ops, rig.ops, rig.ops, rig.clock};
  rig.ops.foreignOnLook = {2};
  const PipeGuard::Answer first = guard.run(20s, "", {"--option", "a", "b"});
  EXPECT_EQ(first.pipe, PipeState::foreign);
  EXPECT_FALSE(first.ran);
  EXPECT_EQ(guard.waitForServer(60s), PipeState::foreign);
  EXPECT_EQ(guard.waitForID(30s).pipe, PipeState::foreign);
  EXPECT_FALSE(guard.setPassword("Kp7mQx2RtZ9wHc4NbVe3").sent.ran);
  EXPECT_EQ(rig.ops.looks(), 2);
  EXPECT_FALSE(rig.ops.find("waitForPipe"));
  EXPECT_FALSE(rig.ops.find("runRD"));
  guard.newRun();
  EXPECT_TRUE(guard.run(20s, "", {"--option", "a", "b"}).ran);
}

// "Done!" from a service whose own file keeps its old password storage proves nothing.
TEST_F(ConfigurationSteps, DoneWithoutANewStorageInTheServiceFileIsNoConfirmation) {
  ops.alreadyInstalled();
  ops.passwordNotStored = true;
  runToEnd();
  EXPECT_EQ(
      view.messages().back(),
      failMsg("password",
              "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro."));
  EXPECT_EQ(ops.sentPasswords.size(), 6u);
  const auto lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "\"Done!\" senza una password nuova nel RustDesk.toml del servizio: non vale"),
            6);
}

// Rules out both ways to a new service, the direct creation and RustDesk's own --install-service
// command.
TEST_F(ConfigurationSteps, ExistingServiceIsNotCreatedAgain) {
  ops.alreadyInstalled();
  runToEnd();
  EXPECT_FALSE(ops.find("createService"));
  EXPECT_FALSE(ops.find("runRD 1m30s --install-service"));
}

// A service of that name running something else may be the installer's temporary one: waited
// for, and RustDesk's own is created once it is gone.
TEST_F(ConfigurationSteps, TemporaryServiceIsWaitedForThenTheRealOneCreated) {
  ops.alreadyInstalled();
  // Here the program is the installed one and the argument is wrong, the reverse of kOtherService.
  // The path alone must not make a service count as RustDesk's own.
  ops.serviceCommandText = "\"" + ops.rdExe + "\" --import-config \"C:\\Windows\\Temp\\RustDesk2.toml\"";
  ops.serviceGoneAfter = 10s;
  runToEnd();
  EXPECT_EQ(view.messages().back().fn, "done");
  // Must hold before the next line, which dereferences the call that was found.
  ASSERT_TRUE(ops.find("createService"));
  // A lower bound and not an exact time: the old service is gone at 10 s, and the creation may
  // come at a later check.
  EXPECT_GE(ops.find("createService")->at, 10s);
}

}  // namespace
}  // namespace darvia::testing
