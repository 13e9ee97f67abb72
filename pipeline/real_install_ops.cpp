#include "pipeline/real_install_ops.h"

#include "acquire/download.h"
#include "acquire/local_installer.h"
#include "rustdesk/config_check.h"
#include "rustdesk/password.h"

namespace darvia {

RealInstallOps::RealInstallOps(const InstallDeps& deps)
    : deps_(deps),
      rd_{deps.runner, deps.clock, deps.log, deps.rdExe},
      service_{deps.scm, deps.clock, deps.log},
      signature_{deps.trust, deps.log} {}

bool RealInstallOps::fileExists(const std::string& path) { return deps_.sys.fileExists(path); }

std::string RealInstallOps::localInstaller() { return darvia::localInstaller(deps_.sys); }

Result<std::string> RealInstallOps::downloadInstaller(
    const std::function<void(const std::string&)>& reportPrep) {
  const DownloadEnv env{deps_.http, deps_.sys, deps_.random, deps_.log, reportPrep};
  return darvia::downloadInstaller(env);
}

Result<std::unique_ptr<HeldFile>> RealInstallOps::holdFile(const std::string& path) {
  return deps_.sys.holdFile(path);
}

SignatureCheck RealInstallOps::verifySignature(const std::string& path) {
  return darvia::verifySignature(signature_, path);
}

Result<std::unique_ptr<RunningProcess>> RealInstallOps::startProcess(const std::string& exe,
                                                                     const std::vector<std::string>& args,
                                                                     Clock::Duration limit) {
  return deps_.runner.start(exe, args, limit);
}

bool RealInstallOps::serviceExists() { return darvia::serviceExists(service_); }
Error RealInstallOps::ensureServiceRunning() { return darvia::ensureServiceRunning(service_); }
Error RealInstallOps::restartService() { return darvia::restartService(service_); }

ProcessOutcome RealInstallOps::runRD(Clock::Duration limit, std::string_view secret,
                                     const std::vector<std::string>& args) {
  return darvia::runRD(rd_, limit, secret, args);
}

std::string RealInstallOps::waitForID(Clock::Duration limit) { return darvia::waitForID(rd_, limit); }
std::string RealInstallOps::getOption(std::string_view name) { return darvia::getOption(rd_, name); }
Error RealInstallOps::setOption(std::string_view name, std::string_view value) {
  return darvia::setOption(rd_, name, value);
}

ConfigCheck RealInstallOps::configApplied(std::string_view serverHost) {
  return darvia::configApplied(deps_.sys, serverHost);
}

Result<std::string> RealInstallOps::genPassword() { return darvia::genPassword(deps_.random); }

std::string RealInstallOps::computerName() { return deps_.sys.computerName(); }

}  // namespace darvia
