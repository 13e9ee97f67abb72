#include "pipeline/configuration_phase.h"

#include <string>
#include <utility>

#include "core/format.h"
#include "core/text.h"
#include "pipeline/configuration_phase_options.h"
#include "pipeline/js.h"
#include "pipeline/page_reports.h"
#include "pipeline/pipe_steps.h"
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

// RustDesk's ID, read through the run's pipe guard: empty text when none came; the step's failure
// when another program serves the pipe.
Result<std::string> guardedID(InstallEnv& env, const char* step, Clock::Duration limit) {
  PipeGuard::ID read = env.pipe.waitForID(limit);
  if (read.pipe == PipeState::foreign) return stepErr(step, kForeignPipeText);
  return std::move(read.id);
}

// The ID RustDesk holds now: asked again until two answers agree (RustDesk takes a new ID when the
// ID server says another machine has this one). The answer from before the registration is the
// first of them: an ID the registration left as it was is settled after one more question.
Result<std::string> settledID(InstallEnv& env, const std::string& before) {
  std::string id = before;
  for (int i = 0; i < 4; ++i) {
    auto again = guardedID(env, "final", seconds(30));
    if (!again.ok()) return again.err;
    if (again.value.empty()) {
      id.clear();
      break;
    }
    if (again.value == id) break;
    id = again.value;
  }
  if (id.empty()) return before;
  if (id != before)
    env.log.logf("l'ID di RustDesk è cambiato durante la registrazione: %s -> %s", before, id);
  return id;
}

Error serviceStep(InstallEnv& env, bool installedNow, std::string& exeStamp) {
  reportStep(env, "service", "active", "Avvio automatico con Windows");
  if (Error err = programFoldersFor(env, "service")) return err;
  exeStamp = env.ops.fileStamp(env.rdExe);
  if (Error err = ensureRealService(env)) return err;
  // RustDesk's installer copied the administrator's own RustDesk2.toml into the service's: its
  // options, proxy and server would decide who may connect, and the option-by-option binding
  // starts from the service's map. The service starts again from its own defaults.
  if (installedNow) {
    if (Error err = env.ops.restartServiceForgettingImport()) {
      return stepErr("service", format("Non riesco a togliere dal servizio RustDesk le impostazioni copiate "
                                       "dal profilo dell'amministratore: %v. Riavvia il computer e riprova.",
                                       err));
    }
  }
  if (Error err = env.ops.ensureServiceRunning()) return stepErr("service", err.message());
  constexpr const char* kSilent = "RustDesk è installato ma non risponde. Riavvia il computer e riprova.";
  if (Error err = serverAnswers(env, "service", kSilent)) return err;
  auto id = guardedID(env, "service", seconds(30));
  if (!id.ok()) return id.err;
  if (id.value.empty()) return stepErr("service", kSilent);
  reportStep(env, "service", "done", "Attivo anche dopo un riavvio");
  return {};
}

Error serverStep(InstallEnv& env) {
  const ServerSettings& server = env.server;
  reportStep(env, "server", "active", "Collego RustDesk a " + server.serverHost);
  // Option by option from the service's own map: never the import text (--config), which sends
  // the administrator's whole option map to the service.
  if (Error err = enforceOptions(env, "server", OptionsCheck::binding).err) return err;
  if (Error err = env.ops.restartService()) {
    return stepErr("server", format("Server impostato, ma il servizio non riparte: %v", err));
  }
  if (Error err = serverAnswers(env, "server", "Dopo la configurazione RustDesk non risponde.")) return err;
  const OptionsOutcome checked = enforceOptions(env, "server", OptionsCheck::binding);
  if (checked.err) return checked.err;
  if (!checked.verified) {
    reportStep(env, "server", "done", server.serverHost);
    return {};
  }
  env.log.logf("configurazione verificata in %s", env.ops.serviceOptionsPath());
  reportStep(env, "server", "done", server.serverHost + " · verificato");
  return {};
}

// Each attempt sends a newly drawn password: one that went out unconfirmed is never the one shown.
Result<std::string> passwordStep(InstallEnv& env) {
  reportStep(env, "password", "active", "Genero una password unica");
  std::string confirmed;
  for (int attempt = 0; attempt < kPasswordAttempts && confirmed.empty(); ++attempt) {
    if (attempt > 0) env.clock.sleepFor(seconds(3));
    auto password = env.ops.genPassword();
    if (!password.ok()) {
      return stepErr("password",
                     format("Il generatore casuale di Windows non è disponibile: %v", password.err));
    }
    const PipeGuard::Password set = env.pipe.setPassword(password.value);
    if (set.sent.pipe == PipeState::foreign || !set.sent.ran)
      return pipeFailure(env, set.sent.pipe, "password", kPipeSilentText);
    if (Error err = refusalIn(set.sent.out.output, "password")) return err;
    if (set.confirmed) {
      confirmed = password.value;
    } else if (set.sent.out.output.find("Done!") != std::string::npos) {
      env.log.logf("\"Done!\" senza una password nuova nel RustDesk.toml del servizio: non vale");
    }
  }
  if (confirmed.empty()) {
    return stepErr(
        "password",
        "RustDesk non ha confermato la password permanente. Riprova; se si ripete, apri il registro.");
  }
  // The copy RustDesk's command left in the administrator's own profile would open this PC too.
  const Result<std::string> own = env.ops.forgetOwnPassword();
  if (!own.ok()) env.log.logf("password non tolta dal profilo dell'amministratore: %v", own.err);
  if (own.ok() && !own.value.empty())
    env.log.logf("tolte dal RustDesk.toml dell'amministratore: %s", own.value);
  reportStep(env, "password", "active", "Disattivo il codice monouso");
  const OptionsOutcome off = enforceOptions(env, "password", OptionsCheck::oneTimeOff);
  if (off.err) return off.err;
  // Set through RustDesk's own server, but with no file to show it: not claimed (a read through
  // RustDesk would answer from the administrator's own profile when the service is slow).
  reportStep(env, "password", off.verified ? "done" : "warn",
             format("%d caratteri casuali · codice monouso %s", confirmed.size(),
                    off.verified ? "disattivato" : "non verificato"));
  return confirmed;
}

// The options the binding mends that would keep the technician out, as the service's file holds
// them after the final restart: a server that outlived its service's stop writes its old map back.
std::string mendedOptionsBack(InstallEnv& env) {
  const Result<TomlStrings> options = env.ops.serviceOptions();
  std::string back;
  if (!options.ok()) return back;
  for (const auto& [name, value] : {std::pair{"approve-mode", "click"}, std::pair{"stop-service", "Y"}}) {
    const auto it = options.value.find(name);
    if (it != options.value.end() && it->second == value) appendListed(back, name);
  }
  return back;
}

Error finalStep(InstallEnv& env, const std::string& password, const std::string& exeStamp) {
  reportStep(env, "final", "active", "Ultimo controllo");
  // The ID and the option check below decide whether the restart mattered. An acceptance the
  // service recorded before it is removed meanwhile: the reach line tells of this run's alone.
  const Error forgot = env.ops.restartServiceForgettingAcceptance();
  if (forgot) env.log.logf("riavvio finale del servizio: %v", forgot);
  if (Error err = serverAnswers(env, "final",
                                "Dopo il riavvio RustDesk non risponde. Riavvia il computer e riprova."))
    return err;
  auto first = guardedID(env, "final", seconds(90));
  if (!first.ok()) return first.err;
  const std::string firstID = first.value;
  if (firstID.empty()) return stepErr("final", "Non riesco a leggere l'ID di questo computer.");
  const std::string back = mendedOptionsBack(env);
  if (!back.empty()) env.log.logf("dopo il riavvio il servizio ha di nuovo %s", back);
  if (Error err = enforceOptions(env, "final", OptionsCheck::afterFinal).err) return err;
  // The ID and the password are right either way; the done screen says whether the technician
  // can get through now, unless an edit of the service did not stay.
  const bool unproven = forgot || !back.empty();
  const Reach reach = unproven ? Reach{false, false, kAcceptanceUnprovenText} : waitForRegistration(env);
  auto settled = settledID(env, firstID);
  if (!settled.ok()) return settled.err;
  const std::string id = settled.value;
  if (env.ops.fileStamp(env.rdExe) != exeStamp) {
    env.log.logf("rustdesk.exe sostituito durante la configurazione (aggiornamento automatico?)");
    return stepErr(
        "final",
        "RustDesk si è aggiornato da solo durante la configurazione. Premi Riprova per controllare "
        "la nuova versione.");
  }
  if (reach.registered) {
    reportStep(env, "final", "done", "Tutto pronto");
  } else if (unproven) {
    reportStep(env, "final", "warn", "Collegamento al server Darvia non verificato");
  } else if (reach.refused) {
    reportStep(env, "final", "warn", "Il server Darvia non ha accettato questo PC");
  } else {
    reportStep(env, "final", "warn", "PC non ancora confermato dal server Darvia");
  }
  // The customer's options that may still keep the technician out stay, and are told.
  std::string names;
  const Result<TomlStrings> now = env.ops.serviceOptions();
  const std::string why = now.ok() ? lockouts(now.value, names) : std::string();
  std::string reachText = reach.text;
  if (!why.empty()) {
    env.log.logf("opzioni del cliente che possono respingere il tecnico: %s", names);
    reachText += format(" Il tecnico può essere respinto: %s.", why);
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
      {"reach", reach.registered && why.empty() ? "ok" : "no"},
      {"reachText", reachText}});
  return {};
}

}  // namespace

Error configurationPhase(InstallEnv& env, bool installedNow) {
  // RustDesk's auto-update (allow-auto-update, 30 s after each start of its server) may reinstall
  // it during the run: what was set and checked then belongs to a RustDesk that is gone, and the
  // run does not end as done from it.
  env.pipe.newRun();
  std::string exeStamp;
  if (Error err = serviceStep(env, installedNow, exeStamp)) return err;
  if (Error err = serverStep(env)) return err;
  auto password = passwordStep(env);
  if (!password.ok()) return password.err;
  return finalStep(env, password.value, exeStamp);
}

}  // namespace darvia
