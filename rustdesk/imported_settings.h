#pragma once
// RustDesk's installer runs a temporary service (--import-config) that copies the installing
// user's own RustDesk2.toml into the service's, whole. In a run that installed RustDesk that is
// the administrator's profile, which the administrator's unelevated programs can write: its
// [options] (whitelist, id-whitelist, 2fa, approve-mode, stop-service, another server...), its
// proxy ([socks]), the server it last used (rendezvous_server, and serial, which lets an option
// list servers), its settings PIN (unlock_pin) and the devices that skip the second factor
// (trusted_devices) would steer the new service. Dropped while the service is stopped, RustDesk
// reads its own defaults for them; what is left (nat_type, its own measure of this network) is
// kept as it was.
//
// The same copy gives the service the administrator's RustDesk.toml: the ID and key pair, which
// stay (the ID server knows this PC by that pair, and a new key for a known ID can make it hand
// out another ID), and the administrator's permanent password with its salt, which go: until the
// run sets its own, the administrator's password would open this PC. RustDesk then has no
// permanent password and makes a new salt when it sets one.
#include <string>
#include <string_view>
#include <vector>

namespace darvia {

struct ImportedSettings {
  std::string kept;                  // the file without them
  std::vector<std::string> removed;  // names only: the top-level keys and tables, and each option
};

// The service's RustDesk2.toml without the keys above. When the text is not TOML as RustDesk
// writes it, or the line edit would leave any of them readable, nothing of the text is kept.
ImportedSettings withoutImportedSettings(std::string_view optionsFileText);

// The service's RustDesk.toml without the top-level `password` and `salt`, every other line kept.
// When the text is not TOML as RustDesk writes it, or the line edit would leave either readable,
// nothing of the text is kept (RustDesk then makes a new ID, as it does for a file it can't read).
ImportedSettings withoutImportedPassword(std::string_view mainFileText);

}  // namespace darvia
