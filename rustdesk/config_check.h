#pragma once
// Whether RustDesk's own configuration file names the server: the first readable RustDesk2.toml
// of the system account, the local-service account and the current user decides.
#include <string>
#include <string_view>

#include "core/system.h"

namespace darvia {

struct ConfigCheck {
  bool found = false;  // the deciding file holds serverHost
  std::string path;    // the deciding file; empty when none could be read
};

ConfigCheck configApplied(System& sys, std::string_view serverHost);

}  // namespace darvia
