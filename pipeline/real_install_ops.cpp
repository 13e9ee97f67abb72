#include "pipeline/real_install_ops.h"

#include "acquire/download.h"
#include "acquire/installer_folder.h"
#include "acquire/local_installer.h"
#include "acquire/release_digest.h"
#include "core/format.h"
#include "core/text.h"
#include "pipeline/installer_cleanup.h"
#include "rustdesk/password.h"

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
      service_(deps.scm, deps.clock, deps.log, deps.sys, deps.rdExe),
      commands_(deps.runner, deps.clock, deps.log, deps.rdExe),
      pipe_(deps.pipe, deps.clock, deps.log, deps.rdExe),
      files_(deps.sys),
      signature_{deps.trust, deps.log} {}

Error RealInstallOps::programFolders() { return deps_.runner.childFolder(); }

bool RealInstallOps::fileExists(const std::string& path) { return deps_.sys.fileExists(path); }

// The copy in a new protected folder, never the file where it lies. A copy that fails is the
// step's failure: a download instead would install another version, or tell the user offline to
// put an installer where one already is.
Result<std::string> RealInstallOps::localInstaller() {
  pending_.reset();
  downloaded_ = digestCompared_ = false;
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
  downloaded_ = digestCompared_ = false;
  DownloadEnv env{deps_.http, deps_.random, deps_.log, reportPrep, deps_.files};
  env.digestCompared = &digestCompared_;
  auto downloaded = darvia::downloadInstaller(env);
  if (!downloaded.ok()) return downloaded.err;
  downloaded_ = true;
  pending_ = std::move(downloaded.value);
  return pending_->path();
}

Result<std::unique_ptr<HeldFile>> RealInstallOps::holdFile(const std::string& path) {
  std::shared_ptr<InstallerFile> file;
  // Taking over the pending hold leaves no moment in which the file is released between acquiring
  // and holding it. Another path is opened afresh, and a pending installer is then dropped; if
  // that opening fails, pending_ and held_ stay as they were.
  if (pending_ && pending_->path() == path) {
    file = std::move(pending_);
  } else {
    auto held = deps_.files.holdInstaller(path);
    if (!held.ok()) return held.err;
    file = std::move(held.value);
  }
  pending_.reset();
  // Assigned before file is moved away on the next line. Being weak, held_ does not prolong the
  // hold: it expires when the run destroys its InstallerHold.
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

DigestCheck RealInstallOps::releaseDigest(const std::string& path) {
  auto held = held_.lock();
  if (!held || held->path() != path)
    return {DigestCheck::State::unknown, Error::msg("installer non trattenuto")};
  if (downloaded_) {
    if (digestCompared_) return {DigestCheck::State::matches};
    return {DigestCheck::State::unknown, Error::msg("GitHub non ha pubblicato l'impronta SHA-256 del file")};
  }
  return releaseDigestCheck(deps_.releaseLookup != nullptr ? *deps_.releaseLookup : deps_.http, *held,
                            deps_.releaseTagUrl);
}

Result<std::string> RealInstallOps::systemProgram(const std::string& name) {
  auto folder = deps_.sys.systemFolder(SystemFolder::System32);
  if (!folder.ok()) return folder.err;
  return joinPath({folder.value, name});
}

Result<std::unique_ptr<RunningProcess>> RealInstallOps::startProcess(const std::string& exe,
                                                                     const std::vector<std::string>& args,
                                                                     Clock::Duration limit) {
  auto held = held_.lock();
  if (!held) return deps_.runner.start(exe, args, limit);
  // The held package is given to msiexec by the held handle's final path and stays held until
  // msiexec has ended; then its folder goes: nothing after needs the copy.
  bool usesHeld = false;
  std::vector<std::string> given = args;
  for (std::string& arg : given) {
    if (arg != held->path()) continue;
    arg = held->finalPath();
    usesHeld = true;
  }
  if (!usesHeld) return deps_.runner.start(exe, args, limit);
  auto started = deps_.runner.start(exe, given, limit);
  if (!started.ok()) return started.err;
  return removingFolderAfterwards(std::move(started.value), deps_.files, deps_.log, held->path(), held);
}

Result<std::string> RealInstallOps::genPassword() { return darvia::genPassword(deps_.random); }

std::string RealInstallOps::computerName() { return deps_.sys.computerName(); }

}  // namespace darvia
