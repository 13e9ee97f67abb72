#pragma once
// What a run reads from RustDesk's service files (rustdesk/service_config.h,
// rustdesk/registration.h), in the local-service account's profile under the system's own Windows
// folder.
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/system.h"
#include "rustdesk/registration.h"
#include "rustdesk/service_config.h"

namespace darvia {

// What a run reads of them (RustDeskFiles below; the pipeline's tests stand in).
class ServiceFileOps {
 public:
  virtual ~ServiceFileOps() = default;
  // The [options] table of the service's own RustDesk2.toml.
  virtual Result<TomlStrings> serviceOptions() = 0;
  // That file's full path (for the log); empty when the Windows folder is unknown.
  virtual std::string serviceOptionsPath() = 0;
  // The permanent password's storage as the service's own RustDesk.toml holds it (RustDesk keeps
  // it there encrypted, a new text for every new password); empty text when it holds none. Enough
  // to log in with: never logged.
  virtual Result<std::string> servicePasswordStorage() = 0;
  // Whether the service's own RustDesk.toml records that the ID server accepted this PC.
  virtual RegistrationCheck serverRegistration(std::string_view serverHost) = 0;
  // Takes the password copy RustDesk's "--password" left out of the calling administrator's own
  // RustDesk.toml (rustdesk/own_profile.h): the names removed.
  virtual Result<std::string> forgetOwnPassword() = 0;
  // What tells one copy of a file from the next: its size and last write time ("" when it can't be
  // read). RustDesk's auto-update (allow-auto-update) reinstalls it in place.
  virtual std::string fileStamp(const std::string& path) = 0;
};

class RustDeskFiles final : public ServiceFileOps {
 public:
  explicit RustDeskFiles(System& sys) : sys_(&sys) {}

  Result<TomlStrings> serviceOptions() override;
  std::string serviceOptionsPath() override;
  Result<std::string> servicePasswordStorage() override;
  RegistrationCheck serverRegistration(std::string_view serverHost) override;
  Result<std::string> forgetOwnPassword() override;
  std::string fileStamp(const std::string& path) override;

 private:
  System* sys_ = nullptr;
};

}  // namespace darvia
