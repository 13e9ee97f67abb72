#include "pipeline/installation_phase.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/channel.h"
#include "core/format.h"
#include "core/text.h"
#include "pipeline/page_reports.h"
#include "pipeline/program_folders.h"
#include "rustdesk/service_control.h"

namespace darvia {

namespace {

Result<std::string> prepStep(InstallEnv& env) {
  reportStep(env, "prep", "active", "Cerco il programma ufficiale");
  if (Error err = programFoldersFor(env, "prep")) return err;
  auto local = env.ops.localInstaller();
  if (!local.ok()) {
    return stepErr("prep",
                   format("Non riesco a copiare l'installer che si trova accanto a questo programma (%v). "
                          "Controlla che il file sia leggibile e riprova.",
                          local.err));
  }
  const std::string& path = local.value;
  if (!path.empty()) {
    env.log.logf("installer locale: %s", path);
    reportStep(env, "prep", "done", "Dalla chiavetta: " + std::string(baseName(path)));
    return path;
  }
  reportStep(env, "prep", "active", "Scarico l'ultima versione da GitHub");
  auto downloaded = env.ops.downloadInstaller(
      [&env](const std::string& detail) { reportStep(env, "prep", "active", detail); });
  if (!downloaded.ok()) {
    return stepErr("prep",
                   format("Non riesco a ottenere RustDesk: %v. Copia l'installer ufficiale "
                          "(rustdesk-X.X.X-x86_64.exe) nella stessa cartella di questo programma e riprova.",
                          downloaded.err));
  }
  reportStep(env, "prep", "done", "Scaricato: " + std::string(baseName(downloaded.value)));
  return downloaded.value;
}

// The installer must already be held, so that the file checked here is the file that runs.
Error verifyStep(InstallEnv& env, const std::string& path) {
  const SignatureCheck sig = env.ops.verifySignature(path);
  env.log.logf("firma: signer=%q offline=%v err=%v", sig.signer, sig.offline, sig.err);
  if (!sig.err) {
    std::string detail = "Firma valida";
    if (!sig.signer.empty()) detail += " · " + sig.signer;
    if (sig.offline) detail += " (revoca non verificabile senza rete)";
    reportStep(env, "verify", "done", detail);
    return {};
  }
  reportStep(env, "verify", "warn", "Firma non valida");
  askUser(env, "La firma digitale non risulta valida.",
          format("Continua solo se hai scaricato tu questo file da %s/rustdesk. Altrimenti interrompi.",
                 kGitHubWebHost));
  if (!env.state.confirmCh.take()) {
    return stepErr("verify", "Installazione interrotta: la firma digitale dell'installer non è valida.");
  }
  env.log.logf("firma non valida: l'utente ha scelto di continuare");
  reportStep(env, "verify", "warn", "Proseguito su conferma");
  return {};
}

Error installStep(InstallEnv& env, const std::string& path, std::unique_ptr<HeldFile> held) {
  reportStep(env, "install", "active", "Installazione in corso, circa un minuto");
  auto started = env.ops.startProcess(path, {"--silent-install"}, kInstallerLimit);
  held.reset();  // from here on the running installer keeps its image; nothing else needs the file
  if (!started.ok()) return stepErr("install", format("Non riesco ad avviare l'installer: %v", started.err));

  // The waiter owns the process and the channel: both outlive this run when it goes on (or fails)
  // while the installer still runs. The channel's single send never blocks.
  auto exitCh = std::make_shared<Channel<Error>>(env.clock);
  std::shared_ptr<RunningProcess> process = std::move(started.value);
  try {
    env.clock.spawn([process, exitCh]() mutable {
      const Error result = process->wait();
      exitCh->offer(result);
      process.reset();
    });
  } catch (const std::system_error& e) {
    // The installer goes on under its own time limit; this run cannot follow it.
    return stepErr("install", format("Non riesco ad avviare l'installer: %v",
                                     errorf("impossibile attendere la fine dell'installer: %s", e.what())));
  }

  // RustDesk's installer is a wrapper that exits at once, and its inner install script first runs a
  // temporary service named RustDesk (--import-config): only RustDesk's own service counts. When
  // the installer has ended and RustDesk's executable is there with no service at all for a while
  // (stop-service = Y in the caller's profile makes RustDesk create none), the service step makes it.
  const auto deadline = env.clock.now() + kInstallDeadline;
  std::optional<Error> exit;
  Clock::Duration withoutService{};
  for (;;) {
    if (!exit) exit = exitCh->tryTake();
    const bool exe = env.ops.fileExists(env.rdExe);
    const std::optional<std::string> command = env.ops.serviceCommand();
    if (exe && command && isRustDeskServiceCommand(*command, env.rdExe)) break;
    withoutService = (exe && exit && !command) ? withoutService + std::chrono::seconds(1) : Clock::Duration{};
    if (withoutService > kNoServiceGrace) {
      env.log.logf("installer terminato senza creare il servizio RustDesk");
      break;
    }
    if (env.clock.now() > deadline)
      return stepErr("install", "L'installazione non si è completata entro 4 minuti.");
    env.clock.sleepFor(std::chrono::seconds(1));
  }

  if (!exit) exit = exitCh->takeFor(kInstallerGrace);
  if (exit) {
    env.log.logf("installer terminato: %v", *exit);
  } else {
    env.log.logf("installer ancora in esecuzione dopo 20 s: proseguo");
  }
  env.clock.sleepFor(kInstallSettle);
  reportStep(env, "install", "done", "RustDesk installato");
  return {};
}

}  // namespace

Error installationPhase(InstallEnv& env) {
  auto path = prepStep(env);
  if (!path.ok()) return path.err;

  reportStep(env, "verify", "active", "Controllo la firma digitale");
  auto held = env.ops.holdFile(path.value);
  if (!held.ok()) {
    return stepErr("verify", format("Non riesco ad aprire il file dell'installer %s: %v",
                                    baseName(path.value), held.err));
  }
  if (Error err = verifyStep(env, path.value)) return err;
  return installStep(env, path.value, std::move(held.value));
}

}  // namespace darvia
