#include "pipeline/installation_phase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquire/installer_trust.h"
#include "core/channel.h"
#include "core/display_name.h"
#include "core/format.h"
#include "core/text.h"
#include "core/threads.h"
#include "pipeline/installer_leftovers.h"
#include "pipeline/page_reports.h"
#include "pipeline/program_folders.h"
#include "rustdesk/service_control.h"

namespace darvia {

namespace {

Result<std::string> prepStep(InstallEnv& env, bool& fromRelease) {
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
                          "(rustdesk-X.X.X-x86_64.msi) nella stessa cartella di questo programma e riprova.",
                          downloaded.err));
  }
  reportStep(env, "prep", "done", "Scaricato: " + std::string(baseName(downloaded.value)));
  fromRelease = true;
  return downloaded.value;
}

// Why a file may run only on the user's word: its signature did not verify, or nothing vouches
// that it is RustDesk's own file (neither the SHA-256 that GitHub publishes for it nor an expected
// publisher's signature), or it is not the file GitHub publishes under its name.
struct Doubt {
  const char* detail;     // the step's detail while the user is asked
  const char* title;      // the page's question
  std::string problem;    // what failed, for the confirmation window
  const char* refused;    // the step's failure when the user does not confirm
  const char* continued;  // the log line when the user confirmed
};

// Asks GitHub for the release's digest only when the signature holds and no expected publisher
// vouches for the file.
std::optional<Doubt> doubtAbout(const InstallEnv& env, const SignatureCheck& sig, const std::string& path,
                                bool fromRelease) {
  const bool listed = expectedSigner(env.expectedPublishers, sig);
  DigestCheck digest;
  if (needsDigest(sig, listed)) {
    digest = env.ops.releaseDigest(path);
    if (digest.state == DigestCheck::State::unknown)
      env.log.logf("impronta SHA-256 non confrontata con GitHub: %v", digest.why);
    if (digest.state == DigestCheck::State::differs)
      env.log.logf("impronta SHA-256 diversa da quella pubblicata da GitHub per questo file");
  }
  const InstallerVerdict verdict =
      judgeInstaller(sig, listed, env.expectedPublishers.empty(), fromRelease, digest);
  if (verdict == InstallerVerdict::run) return std::nullopt;
  if (verdict == InstallerVerdict::invalidSignature) {
    return Doubt{"Firma non valida", "La firma digitale non risulta valida.",
                 format("la firma digitale non risulta valida (%v)", sig.err),
                 "Installazione interrotta: la firma digitale dell'installer non è valida.",
                 "firma non valida: l'utente ha scelto di continuare"};
  }
  env.log.logf("editore non previsto: %q (%s), emesso da %s", sig.signer, sig.thumbprint,
               format("%q (%s)", sig.issuer, sig.issuerThumbprint));
  if (sig.offline)
    env.log.logf("revoca non verificabile, e né un'impronta né un editore previsto garantiscono l'installer");
  if (verdict == InstallerVerdict::notReleased) {
    return Doubt{"Diverso dall'originale", "L'installer non è quello pubblicato da RustDesk.",
                 "il file è diverso da quello che RustDesk pubblica su GitHub con lo stesso nome",
                 "Installazione interrotta: l'installer non è quello pubblicato da RustDesk.",
                 "installer diverso dall'originale: l'utente ha scelto di continuare"};
  }
  if (verdict == InstallerVerdict::unverified) {
    return Doubt{
        "Origine non verificata", "Non posso verificare che l'installer sia quello di RustDesk.",
        format("non posso confrontarlo con il file pubblicato da RustDesk su GitHub (%v)", digest.why),
        "Installazione interrotta: non posso verificare che l'installer sia quello di RustDesk.",
        "installer non verificato: l'utente ha scelto di continuare"};
  }
  return Doubt{"Editore non previsto", "L'installer è firmato da un editore non previsto.",
               format("l'editore %s non è tra quelli previsti", quotedName(sig.signer)),
               "Installazione interrotta: l'installer non è firmato da un editore previsto.",
               "editore non previsto: l'utente ha scelto di continuare"};
}

// The installer must already be held, so that the file checked here is the file that runs. A file
// in doubt runs only when the user says so twice: on the page (which any program of the desktop
// user can script) and then in a window of this elevated program, whose default is not to run it.
Error verifyStep(InstallEnv& env, const std::string& path, bool fromRelease, SignatureCheck& sig) {
  sig = env.ops.verifySignature(path);
  env.log.logf("firma: signer=%q offline=%v err=%v", sig.signer, sig.offline, sig.err);
  const std::optional<Doubt> doubt = doubtAbout(env, sig, path, fromRelease);
  if (!doubt) {
    std::string detail = "Firma valida";
    if (!sig.signer.empty()) detail += " · " + sig.signer;
    if (sig.offline) detail += " (revoca non verificabile senza rete)";
    reportStep(env, "verify", "done", detail);
    return {};
  }
  reportStep(env, "verify", "warn", doubt->detail);
  const bool onPage =
      askUser(env, doubt->title,
              format("Continua solo se hai scaricato tu questo file da %s/rustdesk. Altrimenti interrompi.",
                     kGitHubWebHost));
  if (!onPage) return stepErr("verify", doubt->refused);
  reportStep(env, "verify", "warn", "Conferma nella finestra di avviso");
  const std::string question = unverifiedRunQuestion(baseName(path), doubt->problem, sig.signer);
  if (!env.confirmInWindow || !env.confirmInWindow(question)) {
    env.log.logf("installer non confermato nella finestra di avviso");
    return stepErr("verify", doubt->refused);
  }
  env.log.logf("%s", doubt->continued);
  reportStep(env, "verify", "warn", "Proseguito su conferma");
  return {};
}

// What Windows Installer put in place runs as LocalSystem from now on: RustDesk's program and its
// library (when there is one) must carry the package's own signing certificate.
Error installedFilesSigned(InstallEnv& env, const SignatureCheck& package) {
  for (const std::string& file : {env.rdExe, joinPath({dirName(env.rdExe), "librustdesk.dll"})}) {
    if (file != env.rdExe && !env.ops.fileExists(file)) continue;
    const SignatureCheck sig = env.ops.verifySignature(file);
    env.log.logf("firma di %s: signer=%q err=%v", baseName(file), sig.signer, sig.err);
    if (!sig.err && sig.thumbprint == package.thumbprint) continue;
    return stepErr("install", format("Il file installato %s non porta la firma del pacchetto di RustDesk: "
                                     "non lo uso. Disinstalla RustDesk e riprova.",
                                     baseName(file)));
  }
  return {};
}

// The package is installed by msiexec from the system folder, quietly and without a restart, so
// that Windows Installer's own service installs it. LAUNCH_TRAY_APP=N: RustDesk's package would
// otherwise end with its tray (LaunchAppTray, quiet or not), started by Windows Installer with
// the installing administrator's token and outside this program's reach; the desktop's shell
// starts the tray afterwards, as the user at the screen.
Error installStep(InstallEnv& env, const std::string& path, std::unique_ptr<HeldFile> held,
                  const SignatureCheck* packageSig) {
  reportStep(env, "install", "active", "Installazione in corso, circa un minuto");
  auto msiexec = env.ops.systemProgram("msiexec.exe");
  if (!msiexec.ok()) return stepErr("install", format("Non riesco ad avviare l'installer: %v", msiexec.err));
  auto started = env.ops.startProcess(msiexec.value, {"/i", path, "/qn", "/norestart", "LAUNCH_TRAY_APP=N"},
                                      kInstallerLimit);
  // msiexec's package stays held until msiexec has ended.
  held.reset();
  if (!started.ok()) return stepErr("install", format("Non riesco ad avviare l'installer: %v", started.err));

  // The waiter owns the process and the channel: both outlive this run when it goes on (or fails)
  // while the installer still runs. The channel's single send never blocks.
  auto exitCh = std::make_shared<Channel<Error>>(env.clock);
  std::shared_ptr<RunningProcess> process = std::move(started.value);
  if (const Error refused = env.clock.spawn([process, exitCh]() mutable {
        const Error result = process->wait();
        exitCh->offer(result);
        process.reset();
      })) {
    // The installer goes on under its own time limit; this run cannot follow it.
    return stepErr("install",
                   format("Non riesco ad avviare l'installer: %v",
                          errorf("impossibile attendere la fine dell'installer: %s", refused.message())));
  }

  // msiexec returns once Windows Installer has installed RustDesk, service included, or undone
  // the installation.
  const auto deadline = env.clock.now() + kInstallDeadline;
  const std::optional<Error> exit = exitCh->takeFor(kInstallDeadline);
  if (!exit) return stepErr("install", "L'installazione non si è completata entro 4 minuti.");
  env.log.logf("Windows Installer: %v", *exit);
  if (Error err = msiexecOutcome(*exit)) return err;

  // Windows Installer has finished: its package made RustDesk's own service, or none at all
  // (stop-service = Y in the caller's profile), and then the service step makes it. A service of
  // that name with another command is not RustDesk's.
  bool service = false;
  for (;;) {
    const bool exe = env.ops.fileExists(env.rdExe);
    const std::optional<std::string> command = env.ops.serviceCommand();
    service = exe && command && isRustDeskServiceCommand(*command, env.rdExe);
    if (service) break;
    if (exe && !command) {
      env.log.logf("installer terminato senza creare il servizio RustDesk");
      break;
    }
    if (env.clock.now() > deadline)
      return stepErr("install", "L'installazione non si è completata entro 4 minuti.");
    env.clock.sleepFor(std::chrono::seconds(1));
  }

  if (packageSig && env.ops.fileExists(env.rdExe)) {
    if (Error err = installedFilesSigned(env, *packageSig)) {
      // The package's own action has started the service, as LocalSystem and with Windows: the
      // unchecked program must not go on running, now or after a restart. Disabled rather than
      // started on demand, because RustDesk itself starts its service on request ("sc start");
      // its uninstaller removes a disabled service all the same.
      const Error off = env.ops.stopAndDisableService();
      if (!off) {
        env.log.logf("servizio RustDesk fermato e disattivato");
        return err;
      }
      env.log.logf("%v", off);
      return stepErr("install", err.message() +
                                    " Il servizio di RustDesk potrebbe essere ancora attivo o "
                                    "ripartire all'avvio di Windows.");
    }
  }
  // RustDesk's tray is started by the desktop's shell, as the user at the screen.
  finishInstaller(env, *process, *exit, kInstallerGrace, service);
  env.clock.sleepFor(kInstallSettle);
  reportStep(env, "install", "done", "RustDesk installato");
  return {};
}

}  // namespace

std::string unverifiedRunQuestion(std::string_view file, std::string_view problem, std::string_view signer) {
  // The signer's name is whatever the certificate's maker wrote: one quoted line, nothing hidden.
  return format(
      "Vuoi installare questo file come amministratore?\n\n"
      "File: %s\nProblema: %s\nFirmato da: %s\n\n"
      "Scegli \"Installa comunque\" solo se hai scaricato tu questo file da %s/rustdesk. Con \"Interrompi\" "
      "l'installazione si interrompe.",
      file, problem, signer.empty() ? std::string("nessuno") : quotedName(signer), kGitHubWebHost);
}

Error msiexecOutcome(const Error& exit) {
  if (!exit) return {};
  const std::optional<std::uint32_t> code = windowsCodeOf(exit);
  if (code == 3010 || code == 1641) return {};  // installed; Windows wants a restart
  if (code == 1618) {
    return stepErr("install",
                   "È già in corso un'altra installazione di Windows (per esempio un aggiornamento): "
                   "attendi che finisca e riprova.");
  }
  return stepErr("install", format("Windows Installer non ha installato RustDesk: %v", exit));
}

Error installationPhase(InstallEnv& env) {
  bool fromRelease = false;
  auto path = prepStep(env, fromRelease);
  if (!path.ok()) return path.err;

  reportStep(env, "verify", "active", "Controllo la firma digitale");
  auto held = env.ops.holdFile(path.value);
  if (!held.ok()) {
    return stepErr("verify", format("Non riesco ad aprire il file dell'installer %s: %v",
                                    baseName(path.value), held.err));
  }
  SignatureCheck sig;
  if (Error err = verifyStep(env, path.value, fromRelease, sig)) return err;
  // Only a package whose signature holds has a signer its files must carry.
  return installStep(env, path.value, std::move(held.value), sig.err ? nullptr : &sig);
}

}  // namespace darvia
