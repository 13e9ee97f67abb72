#pragma once
// RustDesk's installer runs a temporary service (--import-config) that copies the installing
// user's own RustDesk2.toml into the service's, whole. In a run that installed RustDesk that is
// the administrator's profile, which the administrator's unelevated programs can write: its
// [options] (whitelist, id-whitelist, 2fa, approve-mode, stop-service, another server...), its
// proxy ([socks]), the server it last used (rendezvous_server, and serial, which lets an option
// list servers), its settings PIN (unlock_pin) and the devices that skip the second factor
// (trusted_devices) would steer the new service. Dropped while the service is stopped, RustDesk
// reads its own defaults for them; what is left (nat_type, its own measure of this network) is
// kept as it was. RustDesk.toml (ID and key pair) is not touched here.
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

}  // namespace darvia
