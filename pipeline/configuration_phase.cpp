#include "pipeline/configuration_phase.h"

#include <string>

#include "core/format.h"
#include "pipeline/js.h"
#include "pipeline/page_reports.h"

namespace darvia {

namespace {

using std::chrono::seconds;

Error serviceStep(InstallEnv& env) {
  reportStep(env, "service", "active", "Avvio automatico con Windows");
  if (!env.ops.serviceExists()) {
    // RustDesk's answer does not decide: only the service's presence does.
    const ProcessOutcome created = env.ops.runRD(seconds(90), "", {"--install-service"});
    if (created.err) env.log.logf("--install-service: %v", created.err);
    const auto deadline = env.clock.now() + seconds(60);
    while (!env.ops.serviceExists() && env.clock.now() < deadline) env.clock.sleepFor(seconds(1));
    if (!env.ops.serviceExists()) return stepErr("service", "Il servizio RustDesk non è stato creato.");
  }
  if (Error err = env.ops.ensureServiceRunning()) return stepErr("service", err.message());
  if (env.ops.waitForID(seconds(90)).empty()) {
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
  if (env.ops.waitForID(seconds(90)).empty()) {
    return stepErr("server", "Dopo la configurazione RustDesk non risponde.");
  }
  if (env.ops.getOption("key") != server.serverKey) {
    env.log.logf("key diversa da quella del server: la imposto");
    if (Error err = env.ops.setOption("key", server.serverKey)) {
      return stepErr("server", format("Non riesco a impostare la chiave del server: %v", err));
    }
  }
  const std::string api = env.ops.getOption("api-server");
  if (api != server.apiServer) {
    env.log.logf("api-server=%q: lo imposto", api);
    if (Error err = env.ops.setOption("api-server", server.apiServer)) {
      env.log.logf("api-server non impostato: %v", err);
    }
  }
  const ConfigCheck check = env.ops.configApplied(server.serverHost);
  if (check.found) {
    env.log.logf("configurazione verificata in %s", check.path);
    reportStep(env, "server", "done", server.serverHost + " · verificato");
  } else {
    env.log.logf("configurazione non verificabile su file (percorso: %q)", check.path);
    reportStep(env, "server", "done", server.serverHost);
  }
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
  if (Error err = env.ops.setOption("verification-method", kPermanentPassword)) {
    return stepErr("password",
                   format("Password impostata, ma non riesco a disattivare il codice monouso: %v", err));
  }
  reportStep(env, "password", "done",
             format("%d caratteri casuali · codice monouso disattivato", password.value.size()));
  return password;
}

Error finalStep(InstallEnv& env, const std::string& password) {
  reportStep(env, "final", "active", "Ultimo controllo");
  // The ID and the option check below decide whether the restart mattered.
  if (Error err = env.ops.restartService()) env.log.logf("riavvio finale del servizio: %v", err);
  const std::string id = env.ops.waitForID(seconds(90));
  if (id.empty()) return stepErr("final", "Non riesco a leggere l'ID di questo computer.");
  const std::string method = env.ops.getOption("verification-method");
  if (method != kPermanentPassword) {
    env.log.logf("dopo il riavvio verification-method=%q: lo reimposto", method);
    if (env.ops.setOption("verification-method", kPermanentPassword)) {
      return stepErr("final", "Dopo il riavvio il codice monouso risulta ancora attivo.");
    }
  }
  reportStep(env, "final", "done", "Tutto pronto");
  env.log.logf("completato: ID %s su %s", id, env.ops.computerName());
  {
    std::lock_guard lock(env.state.resultMu);
    env.state.resultID = id;
    env.state.resultPassword = password;
  }
  js(env.view, "done", {{"id", id}, {"password", password}, {"pc", env.ops.computerName()}});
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
