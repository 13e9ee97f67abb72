#pragma once
// The installation run's seam over the real subsystems: rustdesk/'s own classes for RustDesk,
// acquire/ for the installer, the System seam for files and the computer name.
//
// The installer the run gets (a local one is first copied into a new protected folder) is held
// open from then on: holdFile hands that hold to the run, and while it lasts the signature check
// reads the held handle and the installer is started by the handle's final path.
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

 private:
  InstallDeps deps_;
  SignatureEnv signature_;
  std::shared_ptr<InstallerFile> pending_;  // acquired, not yet handed to the run by holdFile
  std::weak_ptr<InstallerFile> held_;       // the run's hold, while it lasts
  bool downloaded_ = false;                 // the installer came from the release download ...
  bool digestCompared_ = false;             // ... which compared GitHub's digest
};

}  // namespace darvia
