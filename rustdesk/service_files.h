#pragma once
// What a run reads from RustDesk's service files (rustdesk/service_config.h,
// rustdesk/registration.h), in the local-service account's profile under the system's own Windows
// folder. The operations are virtual so that the pipeline's tests can stand in for them: a
// stand-in made with the protected constructor answers each itself.
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/system.h"
#include "rustdesk/registration.h"
#include "rustdesk/service_config.h"

namespace darvia {

class RustDeskFiles {
 public:
  explicit RustDeskFiles(System& sys) : sys_(&sys) {}
  virtual ~RustDeskFiles() = default;
  RustDeskFiles(const RustDeskFiles&) = default;
  RustDeskFiles& operator=(const RustDeskFiles&) = default;

  // The [options] table of the service's own RustDesk2.toml.
  virtual Result<TomlStrings> serviceOptions();
  // That file's full path (for the log); empty when the Windows folder is unknown.
  virtual std::string serviceOptionsPath();
  // Whether the service's own RustDesk.toml records that the ID server accepted this PC.
  virtual RegistrationCheck serverRegistration(std::string_view serverHost);
  // Takes the password copy RustDesk's "--password" left out of the calling administrator's own
  // RustDesk.toml (rustdesk/own_profile.h): the names removed.
  virtual Result<std::string> forgetOwnPassword();
  // What tells one copy of a file from the next: its size and last write time ("" when it can't be
  // read). RustDesk's auto-update (allow-auto-update) reinstalls it in place.
  virtual std::string fileStamp(const std::string& path);

 protected:
  RustDeskFiles() = default;

 private:
  System* sys_ = nullptr;
};

}  // namespace darvia
