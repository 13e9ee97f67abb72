#include "pipeline/real_install_ops.h"

#include "acquire/download.h"
#include "acquire/installer_folder.h"
#include "acquire/local_installer.h"
#include "core/format.h"
#include "core/text.h"
#include "pipeline/installer_cleanup.h"
#include "rustdesk/imported_profile.h"
#include "rustdesk/machine_places.h"
#include "rustdesk/password.h"
#include "rustdesk/registration_marks.h"
#include "rustdesk/service_config.h"
#include "rustdesk/service_file_write.h"

namespace darvia {

namespace {

// The run's hold on the installer: the file stays held until the run lets go of this.
class InstallerHold final : public HeldFile {
 public:
  explicit InstallerHold(std::shared_ptr<InstallerFile> file) : file_(std::move(file)) {}

 private:
  std::shared_ptr<InstallerFile> file_;
};

}  // namespace

RealInstallOps::RealInstallOps(const InstallDeps& deps)
    : deps_(deps),
      rd_{deps.runner, deps.clock, deps.log, deps.rdExe},
      service_{deps.scm, deps.clock, deps.log},
      signature_{deps.trust, deps.log} {}

Error RealInstallOps::programFolders() { return deps_.runner.childFolder(); }

bool RealInstallOps::fileExists(const std::string& path) { return deps_.sys.fileExists(path); }

// The copy in a new protected folder, never the file where it lies. A copy that fails is the
// step's failure: a download instead would install another version, or tell the user offline to
// put an installer where one already is.
Result<std::string> RealInstallOps::localInstaller() {
  pending_.reset();
  // Every run begins here: what earlier runs left in the installers' folders goes first.
  removeOldInstallerFolders(deps_.files, deps_.log);
  const std::string found = darvia::localInstaller(deps_.sys);
  if (found.empty()) return found;
  auto copy = copyLocalInstaller(deps_.files, deps_.random, deps_.log, found);
  if (!copy.ok()) return errorf("%s: %w", found, copy.err);
  pending_ = std::move(copy.value);
  return pending_->path();
}

Result<std::string> RealInstallOps::downloadInstaller(
    const std::function<void(const std::string&)>& reportPrep) {
  pending_.reset();
  const DownloadEnv env{deps_.http, deps_.random, deps_.log, reportPrep, deps_.files};
  auto downloaded = darvia::downloadInstaller(env);
  if (!downloaded.ok()) return downloaded.err;
  pending_ = std::move(downloaded.value);
  return pending_->path();
}

Result<std::unique_ptr<HeldFile>> RealInstallOps::holdFile(const std::string& path) {
  std::shared_ptr<InstallerFile> file;
  if (pending_ && pending_->path() == path) {
    file = std::move(pending_);
  } else {
    auto held = deps_.files.holdInstaller(path);
    if (!held.ok()) return held.err;
    file = std::move(held.value);
  }
  pending_.reset();
  held_ = file;
  return std::unique_ptr<HeldFile>(std::make_unique<InstallerHold>(std::move(file)));
}

SignatureCheck RealInstallOps::verifySignature(const std::string& path) {
  if (auto held = held_.lock(); held && held->path() == path)
    return darvia::verifySignature(signature_, *held);
  auto file = deps_.files.holdInstaller(path);
  if (!file.ok()) return SignatureCheck{{}, false, file.err, {}};
  return darvia::verifySignature(signature_, *file.value);
}

Result<std::unique_ptr<RunningProcess>> RealInstallOps::startProcess(const std::string& exe,
                                                                     const std::vector<std::string>& args,
                                                                     Clock::Duration limit) {
  if (auto held = held_.lock(); held && held->path() == exe) {
    // Once the installer has ended its folder goes: nothing after needs the copy.
    auto started = deps_.runner.start(held->finalPath(), args, limit);
    if (!started.ok()) return started.err;
    return removingFolderAfterwards(std::move(started.value), deps_.files, deps_.log, held->path());
  }
  return deps_.runner.start(exe, args, limit);
}

bool RealInstallOps::serviceExists() { return darvia::serviceExists(service_); }
Error RealInstallOps::ensureServiceRunning() { return darvia::ensureServiceRunning(service_); }
Error RealInstallOps::restartService() { return darvia::restartService(service_); }
std::optional<std::string> RealInstallOps::serviceCommand() { return darvia::serviceCommand(service_); }
Error RealInstallOps::createService() { return createRustDeskService(service_, deps_.rdExe); }

Error RealInstallOps::restartServiceForgettingAcceptance() {
  return restartServiceWith(service_, [this] {
    const std::string windows = systemWindowsFolder();
    if (windows.empty()) return;
    const std::string path = joinPath({serviceConfigFolder(windows), kRustDeskMainFile});
    const Result<std::string> content = deps_.sys.readFile(path);
    if (!content.ok()) return;  // no file: nothing recorded yet
    const std::string kept = withoutRegistrationMarks(content.value);
    if (kept == content.value) return;
    if (Error err = replaceServiceFile(path, kept)) {
      deps_.log.logf("conferma precedente del server non tolta: %v", err);
    } else {
      deps_.log.logf("conferma precedente del server tolta da %s", path);
    }
  });
}

Error RealInstallOps::restartServiceForgettingImport() {
  Error mended;
  Error restarted = restartServiceWith(service_, [this, &mended] {
    const std::string windows = systemWindowsFolder();
    mended = windows.empty() ? Error::msg("cartella di Windows sconosciuta")
                             : forgetImportedProfile(deps_.sys, deps_.log, windows, replaceServiceFile);
  });
  return mended ? mended : restarted;
}

PipeState RealInstallOps::waitForPipe(Clock::Duration limit) {
  return waitForRustDeskPipe({deps_.pipe, deps_.clock, deps_.log, deps_.rdExe}, limit);
}

PipeState RealInstallOps::pipeNow() { return judgePipe(deps_.pipe.look(), deps_.rdExe); }

ProcessOutcome RealInstallOps::runRD(Clock::Duration limit, std::string_view secret,
                                     const std::vector<std::string>& args) {
  return darvia::runRD(rd_, limit, secret, args);
}

std::string RealInstallOps::waitForID(Clock::Duration limit) { return darvia::waitForID(rd_, limit); }
std::string RealInstallOps::getOption(std::string_view name) { return darvia::getOption(rd_, name); }
Error RealInstallOps::setOption(std::string_view name, std::string_view value) {
  return darvia::setOption(rd_, name, value);
}

Result<TomlStrings> RealInstallOps::serviceOptions() {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return Error::msg("cartella di Windows sconosciuta");
  return readServiceConfig(deps_.sys, windows, kRustDeskOptionsFile, "options");
}

std::string RealInstallOps::serviceOptionsPath() {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return {};
  return joinPath({serviceConfigFolder(windows), kRustDeskOptionsFile});
}

RegistrationCheck RealInstallOps::serverRegistration(std::string_view serverHost) {
  const std::string windows = systemWindowsFolder();
  if (windows.empty()) return {Registration::noFile, "cartella di Windows sconosciuta"};
  return darvia::serverRegistration(deps_.sys, windows, serverHost);
}

Result<std::string> RealInstallOps::genPassword() { return darvia::genPassword(deps_.random); }

std::string RealInstallOps::computerName() { return deps_.sys.computerName(); }

}  // namespace darvia
