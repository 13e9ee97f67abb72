#pragma once
// Everything an installation run asks of the machine, in one seam: rustdesk/'s four interfaces
// for RustDesk's service, command line, pipe and files, and the installer's acquisition and
// check, the installer process, the password and the computer name. Every operation is pure
// here: the real seam (pipeline/real_install_ops.h) and the tests' stand-in
// (tests/support/fake_install_ops.h) each answer all of them, or don't compile.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquire/installer_trust.h"
#include "acquire/signature.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/system.h"
#include "rustdesk/command_driver.h"
#include "rustdesk/process_runner.h"
#include "rustdesk/query_pipe.h"
#include "rustdesk/service_control.h"
#include "rustdesk/service_files.h"

namespace darvia {

class InstallOps : public ServiceOps, public CommandOps, public PipeOps, public ServiceFileOps {
 public:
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
  // The installer compared with RustDesk's file of the same name in its release on GitHub: a
  // download by the digest its download compared, a local installer by asking GitHub.
  virtual DigestCheck releaseDigest(const std::string& path) = 0;
  // The full path of a program in the system folder, as the system reports that folder.
  virtual Result<std::string> systemProgram(const std::string& name) = 0;
  // Starts a program hidden, without console; it is killed with its children `limit` after start.
  // A held installer given as one of its arguments stays held until it has ended.
  virtual Result<std::unique_ptr<RunningProcess>> startProcess(const std::string& exe,
                                                               const std::vector<std::string>& args,
                                                               Clock::Duration limit) = 0;

  virtual Result<std::string> genPassword() = 0;
  // The physical DNS host name; empty when it can't be read.
  virtual std::string computerName() = 0;
};

}  // namespace darvia
