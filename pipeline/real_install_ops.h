#pragma once
// The installation run's seam over the real subsystems: rustdesk/'s own classes for RustDesk,
// acquire/ for the installer, the System seam for files and the computer name.
//
// The installer the run gets (a local one is first copied into a new protected folder) is held
// open from then on: holdFile hands that hold to the run, and while it lasts the signature check
// reads the held handle and msiexec is given the package by the handle's final path.
#include <memory>
#include <string>

#include "acquire/download_files.h"
#include "acquire/http_client.h"
#include "acquire/release_digest.h"
#include "acquire/signature.h"
#include "core/log.h"
#include "core/random.h"
#include "pipeline/install_ops.h"

namespace darvia {

struct InstallDeps {
  System& sys;
  ProcessRunner& runner;
  ServiceManager& scm;
  HttpClient& http;
  RandomSource& random;
  Trust& trust;
  Clock& clock;
  Log& log;
  std::string rdExe;
  PipeProbe& pipe = realPipeProbe();
  // Where installers are copied, downloaded, held and run from.
  DownloadFiles& files = realDownloadFiles();
  // Asks GitHub about an installer found beside the program; null: `http`.
  HttpClient* releaseLookup = nullptr;
  std::string_view releaseTagUrl = kReleaseTagUrl;
};

class RealInstallOps final : public InstallOps {
 public:
  explicit RealInstallOps(const InstallDeps& deps);

  Error programFolders() override;
  bool fileExists(const std::string& path) override;
  Result<std::string> localInstaller() override;
  Result<std::string> downloadInstaller(const std::function<void(const std::string&)>& reportPrep) override;
  Result<std::unique_ptr<HeldFile>> holdFile(const std::string& path) override;
  SignatureCheck verifySignature(const std::string& path) override;
  DigestCheck releaseDigest(const std::string& path) override;
  Result<std::string> systemProgram(const std::string& name) override;
  Result<std::unique_ptr<RunningProcess>> startProcess(const std::string& exe,
                                                       const std::vector<std::string>& args,
                                                       Clock::Duration limit) override;
  Result<std::string> genPassword() override;
  std::string computerName() override;

  // RustDesk: rustdesk/'s own classes answer.
  bool serviceExists() override { return service_.serviceExists(); }
  std::optional<std::string> serviceCommand() override { return service_.serviceCommand(); }
  Error createService() override { return service_.createService(); }
  Error ensureServiceRunning() override { return service_.ensureServiceRunning(); }
  Error restartService() override { return service_.restartService(); }
  Error restartServiceForgettingAcceptance() override {
    return service_.restartServiceForgettingAcceptance();
  }
  Error restartServiceForgettingImport() override { return service_.restartServiceForgettingImport(); }
  Error stopAndDisableService() override { return service_.stopAndDisableService(); }
  ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                       const std::vector<std::string>& args) override {
    return commands_.runRD(limit, secret, args);
  }
  std::string getOption(std::string_view name) override { return commands_.getOption(name); }
  Error setOption(std::string_view name, std::string_view value) override {
    return commands_.setOption(name, value);
  }
  std::string waitForID(Clock::Duration limit, ReadLooks& looks) override {
    return commands_.waitForID(limit, looks);
  }
  PipeState waitForPipe(Clock::Duration limit) override { return pipe_.waitForPipe(limit); }
  PipeState pipeNow() override { return pipe_.pipeNow(); }
  Result<TomlStrings> serviceOptions() override { return files_.serviceOptions(); }
  std::string serviceOptionsPath() override { return files_.serviceOptionsPath(); }
  Result<std::string> servicePasswordStorage() override { return files_.servicePasswordStorage(); }
  RegistrationCheck serverRegistration(std::string_view serverHost) override {
    return files_.serverRegistration(serverHost);
  }
  Result<std::string> forgetOwnPassword() override { return files_.forgetOwnPassword(); }
  std::string fileStamp(const std::string& path) override { return files_.fileStamp(path); }

 private:
  InstallDeps deps_;
  RustDeskService service_;
  RustDeskCommands commands_;
  RustDeskPipe pipe_;
  RustDeskFiles files_;
  SignatureEnv signature_;
  std::shared_ptr<InstallerFile> pending_;  // acquired, not yet handed to the run by holdFile
  std::weak_ptr<InstallerFile> held_;       // the run's hold, while it lasts
  bool downloaded_ = false;                 // the installer came from the release download ...
  bool digestCompared_ = false;             // ... which compared GitHub's digest
};

}  // namespace darvia
