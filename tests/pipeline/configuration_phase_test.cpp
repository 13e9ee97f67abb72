// Whole runs through the host functions on a machine where RustDesk is already installed: the
// service, the server binding, the password and the final check, with every failure and every
// tolerated fault.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/format.h"
#include "tests/pipeline/expected_run.h"

namespace darvia::testing {
namespace {

using namespace std::chrono_literals;

struct ConfigCase {
  const char* name;
  std::function<void(FakeInstallOps&)> setup;
  Msgs messages;                 // after the three skip reports
  std::vector<std::string> log;  // after "RustDesk già installato: true"
  std::optional<Clock::Duration> runTime = std::nullopt;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationPhase : public ::testing::Test,
                           protected InstallationRig,
                           public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationPhase, ReportsLogsAndStores) {
  const ConfigCase& c = GetParam();
  ops.alreadyInstalled();
  c.setup(ops);
  runToEnd();
  EXPECT_EQ(view.messages(), cat<PageMessage>({skippedInstall(), c.messages}));
  EXPECT_EQ(logLines(), cat<std::string>({{"RustDesk già installato: true"}, c.log}));
  if (c.runTime) {
    EXPECT_EQ(runTime, *c.runTime);
  }
  const bool succeeded = c.messages.back().fn == "done";
  EXPECT_EQ(result(), succeeded ? std::make_pair(std::string("123456789"), kPassword)
                                : std::make_pair(std::string(), std::string()));
  if (succeeded) {
    EXPECT_EQ(ops.options["key"], kTestServer.serverKey);
    EXPECT_EQ(ops.options["verification-method"], "use-permanent-password");
  }
  EXPECT_EQ(sys.content(log.path()).find(kPassword), std::string::npos) << "the password reached the log";
}

Msgs failAfter(Msgs before, const std::string& step, const std::string& message) {
  before.push_back(failMsg(step, message));
  return before;
}

const std::string kRestartErr = "il servizio RustDesk non ha cambiato stato entro 45s";

INSTANTIATE_TEST_SUITE_P(
    Failing, ConfigurationPhase,
    ::testing::Values(
        ConfigCase{"serviceNotCreated",
                   [](FakeInstallOps& o) {
                     o.servicePresent = false;
                     o.installServiceCreates = false;
                   },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "Il servizio RustDesk non è stato creato."),
                   {"ERRORE [service]: Il servizio RustDesk non è stato creato."}, 60s},
        ConfigCase{"serviceDoesNotRun",
                   [](FakeInstallOps& o) {
                     o.ensureError = Error::msg("non riesco ad avviare il servizio RustDesk: accesso negato");
                   },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "non riesco ad avviare il servizio RustDesk: accesso negato"),
                   {"ERRORE [service]: non riesco ad avviare il servizio RustDesk: accesso negato"}},
        ConfigCase{"noIdAfterStart", [](FakeInstallOps& o) { o.noIdOnCall = {1}; },
                   failAfter({stepMsg("service", "active", "Avvio automatico con Windows")}, "service",
                             "RustDesk è installato ma non risponde. Riavvia il computer e riprova."),
                   {"ERRORE [service]: RustDesk è installato ma non risponde. Riavvia il computer e riprova."}, 90s},
        ConfigCase{"configRefused",
                   [](FakeInstallOps& o) { o.configOutcome = {"", Error::msg("RustDesk non ha risposto entro 1m0s")}; },
                   failAfter(cat<PageMessage>({serviceDone(), {stepMsg("server", "active", "Collego RustDesk a rd.test.example")}}),
                             "server", "Non riesco a impostare il server: RustDesk non ha risposto entro 1m0s"),
                   {"ERRORE [server]: Non riesco a impostare il server: RustDesk non ha risposto entro 1m0s"}},
        ConfigCase{"restartFails", [](FakeInstallOps& o) { o.restartErrors[1] = Error::msg(kRestartErr); },
                   failAfter(cat<PageMessage>({serviceDone(), {stepMsg("server", "active", "Collego RustDesk a rd.test.example")}}),
                             "server", "Server impostato, ma il servizio non riparte: " + kRestartErr),
                   {"ERRORE [server]: Server impostato, ma il servizio non riparte: " + kRestartErr}},
        ConfigCase{"noIdAfterConfig", [](FakeInstallOps& o) { o.noIdOnCall = {2}; },
                   failAfter(cat<PageMessage>({serviceDone(), {stepMsg("server", "active", "Collego RustDesk a rd.test.example")}}),
                             "server", "Dopo la configurazione RustDesk non risponde."),
                   {"ERRORE [server]: Dopo la configurazione RustDesk non risponde."}, 90s},
        ConfigCase{"keyNotTaken", [](FakeInstallOps& o) { o.unsettable = {"key"}; },
                   failAfter(cat<PageMessage>({serviceDone(), {stepMsg("server", "active", "Collego RustDesk a rd.test.example")}}),
                             "server", "Non riesco a impostare la chiave del server: l'opzione key non risulta applicata"),
                   {"key diversa da quella del server: la imposto",
                    "ERRORE [server]: Non riesco a impostare la chiave del server: l'opzione key non risulta applicata"}},
        ConfigCase{"noRandomSource", [](FakeInstallOps& o) { o.password = Error::msg("BCryptGenRandom: errore 87"); },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica")}}),
                             "password", "Il generatore casuale di Windows non è disponibile: BCryptGenRandom: errore 87"),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "ERRORE [password]: Il generatore casuale di Windows non è disponibile: BCryptGenRandom: errore 87"}},
        ConfigCase{"passwordNeverConfirmed",
                   [](FakeInstallOps& o) {
                     o.doneOnAttempt = 0;
                     o.passwordRunError = Error::msg("exit status 1");
                   },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica")}}),
                             "password",
                             "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro."),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "ERRORE [password]: RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri "
                    "il registro."},
                   15s},
        ConfigCase{"oneTimeCodesStayOn", [](FakeInstallOps& o) { o.unsettable = {"verification-method"}; },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(),
                                               {stepMsg("password", "active", "Genero una password unica"),
                                                stepMsg("password", "active", "Disattivo il codice monouso")}}),
                             "password",
                             "Password impostata, ma non riesco a disattivare il codice monouso: l'opzione "
                             "verification-method non risulta applicata"),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "ERRORE [password]: Password impostata, ma non riesco a disattivare il codice monouso: l'opzione "
                    "verification-method non risulta applicata"}},
        ConfigCase{"noIdAfterFinalRestart", [](FakeInstallOps& o) { o.noIdOnCall = {3}; },
                   failAfter(cat<PageMessage>({serviceDone(), serverDone(), passwordDone(),
                                               {stepMsg("final", "active", "Ultimo controllo")}}),
                             "final", "Non riesco a leggere l'ID di questo computer."),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "ERRORE [final]: Non riesco a leggere l'ID di questo computer."},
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
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "dopo il riavvio verification-method=\"use-both-passwords\": lo reimposto",
                    "ERRORE [final]: Dopo il riavvio il codice monouso risulta ancora attivo."}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tolerated, ConfigurationPhase,
    ::testing::Values(
        ConfigCase{"allWell", [](FakeInstallOps&) {}, configured(), configuredLog()},
        ConfigCase{"installServiceErrorButServiceAppears",
                   [](FakeInstallOps& o) {
                     o.servicePresent = false;
                     o.installServiceOutcome = {"", Error::msg("exit status 1")};
                   },
                   configured(), cat<std::string>({{"--install-service: exit status 1"}, configuredLog()})},
        ConfigCase{"keyAndApiServerAlreadySet",
                   [](FakeInstallOps& o) {
                     o.options = {{"key", kTestServer.serverKey}, {"api-server", kTestServer.apiServer}};
                   },
                   configured(),
                   {"configurazione verificata in " + kConfigPath, "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{
            "apiServerNotSettable",
            [](FakeInstallOps& o) {
              o.options = {{"api-server", "https://old.example"}};
              o.unsettable = {"api-server"};
            },
            configured(),
            {"key diversa da quella del server: la imposto", "api-server=\"https://old.example\": lo imposto",
             "api-server non impostato: l'opzione api-server non risulta applicata",
             "configurazione verificata in " + kConfigPath, "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{"finalRestartFails",
                   [](FakeInstallOps& o) { o.restartErrors[2] = Error::msg(kRestartErr); },
                   configured(),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "riavvio finale del servizio: " + kRestartErr, "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{
            "noReadableConfigFile",
            [](FakeInstallOps& o) {
              o.configCheck = {false, ""};
            },
            cat<PageMessage>({serviceDone(), serverDone("rd.test.example"), passwordDone(), finalDone()}),
            {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
             "configurazione non verificabile su file (percorso: \"\")",
             "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{
            "configFileWithoutServer",
            [](FakeInstallOps& o) {
              o.configCheck = {false, kConfigPath};
            },
            cat<PageMessage>({serviceDone(), serverDone("rd.test.example"), passwordDone(), finalDone()}),
            {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
             "configurazione non verificabile su file (percorso: " + quote(kConfigPath) + ")",
             "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{"passwordConfirmedOnThirdAttempt", [](FakeInstallOps& o) { o.doneOnAttempt = 3; },
                   configured(), configuredLog()},
        ConfigCase{"oneTimeCodesReturnAfterRestart",
                   [](FakeInstallOps& o) {
                     o.atRestart[2] = [&o] { o.options["verification-method"] = "use-both-passwords"; };
                   },
                   configured(),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath,
                    "dopo il riavvio verification-method=\"use-both-passwords\": lo reimposto",
                    "completato: ID 123456789 su PC-UFFICIO"}},
        ConfigCase{"noHostName",
                   [](FakeInstallOps& o) { o.host = ""; },
                   cat<PageMessage>({serviceDone(), serverDone(), passwordDone(), finalDone("")}),
                   {"key diversa da quella del server: la imposto", "api-server=\"\": lo imposto",
                    "configurazione verificata in " + kConfigPath, "completato: ID 123456789 su "}}),
    [](const auto& info) { return std::string(info.param.name); });

class ConfigurationSteps : public ::testing::Test, protected InstallationRig {
 protected:
  std::vector<Clock::Duration> passwordAttempts() {
    std::vector<Clock::Duration> at;
    for (const auto& c : ops.calls()) {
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
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[1] - at[0], 3s);
  EXPECT_EQ(at[2] - at[1], 3s);
  EXPECT_TRUE(ops.find("runRD 1m0s --password <secret>"));
}

TEST_F(ConfigurationSteps, PasswordGivesUpAfterSixAttempts) {
  ops.alreadyInstalled();
  ops.doneOnAttempt = 0;
  runToEnd();
  const auto at = passwordAttempts();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(at.back() - at.front(), 15s);
}

TEST_F(ConfigurationSteps, CommandsAndLimitsOfAFreshService) {
  ops.exePresent = true;
  runToEnd();
  const auto names = ops.callNames();
  const std::vector<std::string> expected{"runRD 1m30s --install-service",
                                          "ensureServiceRunning",
                                          "waitForID 1m30s",
                                          "runRD 1m0s --config " + kTestServer.serverConfig,
                                          "restartService",
                                          "waitForID 1m30s",
                                          "getOption key",
                                          "setOption key " + kTestServer.serverKey,
                                          "getOption api-server",
                                          "setOption api-server " + kTestServer.apiServer,
                                          "configApplied rd.test.example",
                                          "genPassword",
                                          "runRD 1m0s --password <secret>",
                                          "setOption verification-method use-permanent-password",
                                          "restartService",
                                          "waitForID 1m30s",
                                          "getOption verification-method"};
  EXPECT_EQ(names, expected);
  // The service appeared 5 s after RustDesk was asked to create it; polled every second.
  EXPECT_EQ(ops.find("ensureServiceRunning")->at - ops.find("runRD 1m30s --install-service")->at, 5s);
}

TEST_F(ConfigurationSteps, ExistingServiceIsNotCreatedAgain) {
  ops.alreadyInstalled();
  runToEnd();
  EXPECT_FALSE(ops.find("runRD 1m30s --install-service"));
}

}  // namespace
}  // namespace darvia::testing
