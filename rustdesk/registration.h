#pragma once
// Whether RustDesk's ID server has accepted this PC. When the server answers a registration with
// OK, RustDesk's service records it in its own RustDesk.toml: `key_confirmed = true`, and `true`
// for the server under [keys_confirmed]. It clears both when the server refuses the key or says
// the device is not deployed, and sets the server's entry to false whenever it connects anew.
#include <string>
#include <string_view>

#include "core/system.h"

namespace darvia {

enum class Registration {
  registered,    // both marks are there and true
  noFile,        // the service has written no RustDesk.toml yet
  unreadable,    // the file is not TOML
  notConfirmed,  // key_confirmed is missing or false
  hostMissing,   // [keys_confirmed] has no entry for the server
  hostFalse,     // the server's entry is false: connected, not (or no longer) accepted
};

struct RegistrationCheck {
  Registration state = Registration::noFile;
  std::string detail;  // for the log: what was found, in a few words
};

// The name under which RustDesk keeps a server in [keys_confirmed]: the host with the ID port
// (21116) added when it has none, cut at its first dot, unless that first part is a number (an
// IP address), which keeps the whole.
std::string registrationKey(std::string_view serverHost);

// Reads the marks from the text of the service's RustDesk.toml.
RegistrationCheck registrationIn(std::string_view mainFileText, std::string_view serverHost);

// Reads them from the service's RustDesk.toml in its profile under windowsFolder.
RegistrationCheck serverRegistration(System& sys, std::string_view windowsFolder,
                                     std::string_view serverHost);

}  // namespace darvia
