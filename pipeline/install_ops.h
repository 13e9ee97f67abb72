#pragma once
// Everything an installation run asks of the machine, in one seam: the installer's acquisition
// and check, the installer process, RustDesk's service and command line, the password and the
// computer name. pipeline/real_install_ops.h forwards to the real subsystems; the pipeline's
// tests script a fake.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/signature.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/system.h"
#include "rustdesk/process_runner.h"
#include "rustdesk/query_pipe.h"
#include "rustdesk/registration.h"
#include "rustdesk/service_config.h"

namespace darvia {

class InstallOps {
 public:
  virtual ~InstallOps() = default;

  // The program's own folders under ProgramData that the installer and RustDesk's commands need
  // (their temporary folder): made or checked; an error naming the folder and the system's reason
  // when they can't be had.
  virtual Error programFolders() = 0;
  // True when the path exists and is not a folder.
  virtual bool fileExists(const std::string& path) = 0;
  // The newest installer next to the program, copied to where it is checked and run from; empty
  // text when there is none; an error naming the file when one is there but can't be copied.
  virtual Result<std::string> localInstaller() = 0;
  // Downloads the latest release's installer; reportPrep receives the progress details
  // ("Download in corso, 45%") for the step "prep".
  virtual Result<std::string> downloadInstaller(
      const std::function<void(const std::string&)>& reportPrep) = 0;
  // Holds the file so that it can't be changed, replaced or deleted until the holder is released.
  virtual Result<std::unique_ptr<HeldFile>> holdFile(const std::string& path) = 0;
  virtual SignatureCheck verifySignature(const std::string& path) = 0;
  // Starts a program hidden, without console; it is killed with its children `limit` after start.
  virtual Result<std::unique_ptr<RunningProcess>> startProcess(const std::string& exe,
                                                               const std::vector<std::string>& args,
                                                               Clock::Duration limit) = 0;

  virtual bool serviceExists() = 0;
  // The RustDesk service's command line as the service manager holds it; none when there is no
  // such service, empty text when it cannot be read.
  virtual std::optional<std::string> serviceCommand() = 0;
  // Creates RustDesk's service through the service manager as RustDesk's own script does
  // ("<rdExe>" --service, automatic, "RustDesk Service"); not started.
  virtual Error createService() = 0;
  virtual Error ensureServiceRunning() = 0;
  virtual Error restartService() = 0;
  // The same, and while the service is stopped the ID server's acceptance is removed from its
  // RustDesk.toml (every other key kept): only an acceptance after this restart counts.
  virtual Error restartServiceForgettingAcceptance() = 0;
  // The same, and while the service is stopped what RustDesk's installer copied from the
  // installing administrator's own profile goes from its RustDesk2.toml and RustDesk.toml
  // (rustdesk/imported_profile.h): for a run that installed RustDesk. An error when a file is
  // there but can't be mended.
  virtual Error restartServiceForgettingImport() = 0;
  // Looks every second, up to the limit, at RustDesk's query pipe until the installed rustdesk.exe
  // serves it under the service's account (rustdesk/query_pipe.h). Until the pipe is there every
  // command answers from the caller's own profile instead; a pipe someone else serves gets nothing.
  virtual PipeState waitForPipe(Clock::Duration limit) = 0;
  // One look at the pipe's server, right before a command that carries the password or whose
  // answer counts.
  virtual PipeState pipeNow() = 0;

  // RustDesk's command line (output trimmed; `secret` masked in the log).
  virtual ProcessOutcome runRD(Clock::Duration limit, std::string_view secret,
                               const std::vector<std::string>& args) = 0;
  virtual std::string waitForID(Clock::Duration limit) = 0;
  virtual std::string getOption(std::string_view name) = 0;
  virtual Error setOption(std::string_view name, std::string_view value) = 0;
  // The [options] table of the service's own RustDesk2.toml.
  virtual Result<TomlStrings> serviceOptions() = 0;
  // That file's full path (for the log); empty when the Windows folder is unknown.
  virtual std::string serviceOptionsPath() = 0;
  // Whether the service's own RustDesk.toml records that the ID server accepted this PC.
  virtual RegistrationCheck serverRegistration(std::string_view serverHost) = 0;

  virtual Result<std::string> genPassword() = 0;
  // The physical DNS host name; empty when it can't be read.
  virtual std::string computerName() = 0;
};

}  // namespace darvia
