#include "pipeline/configuration_phase.h"

#include <string>

#include "core/format.h"
#include "pipeline/js.h"
#include "pipeline/page_reports.h"
#include "pipeline/program_folders.h"
#include "pipeline/registration_wait.h"
#include "rustdesk/config_check.h"
#include "rustdesk/service_control.h"

namespace darvia {

namespace {

using std::chrono::seconds;

// Makes sure the service named RustDesk is RustDesk's own ("<rdExe>" --service) and creates it
// through the service manager when there is none. RustDesk's --install-service is not used: it
// kills every other rustdesk.exe and opens RustDesk's main window on the customer's screen.
// A service of that name running something else may be the installer's temporary one
// (--import-config), which goes away by itself: it is waited for.
Error ensureRealService(InstallEnv& env) {
  const auto deadline = env.clock.now() + kForeignServiceWait;
  int creations = 0;
  for (;;) {
    const std::optional<std::string> command = env.ops.serviceCommand();
    if (command && isRustDeskServiceCommand(*command, env.rdExe)) return {};
    if (!command && creations < kServiceCreations) {
      ++creations;
      env.log.logf("servizio RustDesk assente: lo creo");
      if (Error err = env.ops.createService()) env.log.logf("creazione del servizio RustDesk: %v", err);
      continue;
    }
    if (env.clock.now() >= deadline) {
      if (!command) return stepErr("service", "Il servizio RustDesk non è stato creato.");
      env.log.logf("il servizio RustDesk esegue %q", *command);
      return stepErr(
          "service",
          "Il servizio RustDesk non avvia il programma installato. Disinstalla RustDesk e riprova.");
    }
    env.clock.sleepFor(seconds(1));
  }
}

// After every start or restart: nothing RustDesk prints counts until its server answers on the
// query pipe (before that, commands answer from the caller's own profile).
bool waitForServer(InstallEnv& env) {
  if (env.ops.waitForPipe(kPipeWait)) return true;
  env.log.logf("il servizio RustDesk non ha aperto la sua pipe entro %s", kPipeWait);
  return false;
}

ServerBinding binding(const ServerSettings& server) {
  return {server.serverHost, server.serverKey, server.apiServer};
}

std::string names(const std::vector<OptionFix>& fixes) {
  std::string list;
  for (const OptionFix& fix : fixes) list += (list.empty() ? "" : ", ") + fix.name;
  return list;
}

// Reads the service's own options, sets what differs through RustDesk (the pipe is up) and reads
// them again, a few rounds; the step fails when they will not hold.
Error enforceOptions(InstallEnv& env, const char* step, bool permanentPassword) {
  std::vector<OptionFix> fixes;
  for (int round = 0;; ++round) {
    const Result<TomlStrings> options = env.ops.serviceOptions();
    if (!options.ok()) env.log.logf("opzioni del servizio illeggibili: %v", options.err);
    fixes =
        optionsToFix(options.ok() ? options.value : TomlStrings{}, binding(env.server), permanentPassword);
    if (fixes.empty()) return {};
    if (round == kOptionRounds) break;
    if (round > 0) env.clock.sleepFor(seconds(2));
    for (const OptionFix& fix : fixes) {
      const std::string current =
          options.ok() && options.value.count(fix.name) ? options.value.find(fix.name)->second : "";
      env.log.logf("nel servizio %s=%q: imposto %q", fix.name, current, fix.value);
      (void)env.ops.runRD(seconds(20), "", {"--option", fix.name, fix.value});
    }
  }
  env.log.logf("opzioni del servizio ancora diverse: %s", names(fixes));
  return stepErr(step, format("RustDesk non mantiene le impostazioni (%s). Riavvia il computer e riprova.",
                              names(fixes)));
}

Error serviceStep(InstallEnv& env) {
  reportStep(env, "service", "active", "Avvio automatico con Windows");
  if (Error err = programFoldersFor(env, "service")) return err;
  if (Error err = ensureRealService(env)) return err;
  if (Error err = env.ops.ensureServiceRunning()) return stepErr("service", err.message());
  if (!waitForServer(env) || env.ops.waitForID(seconds(30)).empty()) {
    return stepErr("service", "RustDesk è installato ma non risponde. Riavvia il computer e riprova.");
  }
  reportStep(env, "service", "done", "Attivo anche dopo un riavvio");
  return {};
}

Error serverStep(InstallEnv& env) {
  const ServerSettings& server = env.server;
  reportStep(env, "server", "active", "Collego RustDesk a " + server.serverHost);
  if (Error err = env.ops.runRD(seconds(60), "", {"--config", server.serverConfig}).err) {
    return stepErr("server", format("Non riesco a impostare il server: %v", err));
  }
  if (Error err = env.ops.restartService()) {
    return stepErr("server", format("Server impostato, ma il servizio non riparte: %v", err));
  }
  if (!waitForServer(env)) return stepErr("server", "Dopo la configurazione RustDesk non risponde.");
  // --config sends the caller's whole option map: what it carried over, or lost, is mended here.
  if (Error err = enforceOptions(env, "server", false)) return err;
  env.log.logf("configurazione verificata nei file del servizio");
  reportStep(env, "server", "done", server.serverHost + " · verificato");
  return {};
}

Result<std::string> passwordStep(InstallEnv& env) {
  reportStep(env, "password", "active", "Genero una password unica");
  auto password = env.ops.genPassword();
  if (!password.ok()) {
    return stepErr("password",
                   format("Il generatore casuale di Windows non è disponibile: %v", password.err));
  }
  bool confirmed = false;
  for (int attempt = 0; attempt < kPasswordAttempts && !confirmed; ++attempt) {
    if (attempt > 0) env.clock.sleepFor(seconds(3));
    const ProcessOutcome out = env.ops.runRD(seconds(60), password.value, {"--password", password.value});
    confirmed = out.output.find("Done!") != std::string::npos;
  }
  if (!confirmed) {
    return stepErr(
        "password",
        "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro.");
  }
  reportStep(env, "password", "active", "Disattivo il codice monouso");
  if (Error err = enforceOptions(env, "password", true)) {
    return stepErr("password", "Password impostata, ma non riesco a disattivare il codice monouso.");
  }
  reportStep(env, "password", "done",
             format("%d caratteri casuali · codice monouso disattivato", password.value.size()));
  return password;
}

Error finalStep(InstallEnv& env, const std::string& password) {
  reportStep(env, "final", "active", "Ultimo controllo");
  // The ID and the option check below decide whether the restart mattered.
  if (Error err = env.ops.restartService()) env.log.logf("riavvio finale del servizio: %v", err);
  if (!waitForServer(env))
    return stepErr("final", "Dopo il riavvio RustDesk non risponde. Riavvia il computer e riprova.");
  const std::string id = env.ops.waitForID(seconds(90));
  if (id.empty()) return stepErr("final", "Non riesco a leggere l'ID di questo computer.");
  if (Error err = enforceOptions(env, "final", true)) return err;
  // The ID and the password are right either way; the done screen says whether the technician
  // can get through now.
  const Reach reach = waitForRegistration(env);
  if (reach.registered) {
    reportStep(env, "final", "done", "Tutto pronto");
  } else {
    reportStep(env, "final", "warn", "Server Darvia non ancora raggiungibile");
  }
  env.log.logf("completato: ID %s su %s", id, env.ops.computerName());
  {
    std::lock_guard lock(env.state.resultMu);
    env.state.resultID = id;
    env.state.resultPassword = password;
  }
  js(env.view, env.state.page, "done",
     {{"id", id},
      {"password", password},
      {"pc", env.ops.computerName()},
      {"reach", reach.registered ? "ok" : "no"},
      {"reachText", reach.text}});
  return {};
}

}  // namespace

Error configurationPhase(InstallEnv& env) {
  if (Error err = serviceStep(env)) return err;
  if (Error err = serverStep(env)) return err;
  auto password = passwordStep(env);
  if (!password.ok()) return password.err;
  return finalStep(env, password.value);
}

}  // namespace darvia
