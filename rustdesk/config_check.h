#pragma once
// What RustDesk's service must hold for a technician to reach this PC with the password shown:
// the server binding, password logins allowed, the service not stopped and, once the password is
// set, one-time codes off. Judged on the service's own [options] (rustdesk/service_config.h).
#include <string>
#include <vector>

#include "rustdesk/service_config.h"

namespace darvia {

inline constexpr const char* kPermanentPassword = "use-permanent-password";

struct ServerBinding {
  std::string host;  // custom-rendezvous-server and relay-server (a ":port" may follow there)
  std::string key;   // key
  std::string api;   // api-server
};

// One option to set with "rustdesk.exe --option name value" (an empty value removes it).
struct OptionFix {
  std::string name;
  std::string value;
  bool operator==(const OptionFix&) const = default;
};

// The options that differ from what is needed, with the values that mend them, in a fixed order.
// approve-mode "click" refuses password logins and stop-service "Y" stops the ID server
// registration: both are removed (RustDesk's defaults). verification-method is only judged with
// permanentPassword.
std::vector<OptionFix> optionsToFix(const TomlStrings& options, const ServerBinding& server,
                                    bool permanentPassword);

// The customer's options that may keep a technician out even with the right password: they stay
// (they are the customer's), but are told. `names` gets the option names ("whitelist, 2fa"); the
// answer says why in the user's words ("..., verifica in due passaggi"); both empty when none.
std::string lockouts(const TomlStrings& options, std::string& names);

}  // namespace darvia
