#include "rustdesk/config_check.h"

#include "core/text.h"

namespace darvia {

namespace {

// A missing option reads as empty text, so it counts as equal to a wanted value that is empty.
std::string valueOf(const TomlStrings& options, std::string_view name) {
  const auto it = options.find(name);
  return it == options.end() ? std::string() : it->second;
}

// The host itself, or the host followed by ":port".
bool namesHost(std::string_view value, std::string_view host) {
  if (!value.starts_with(host)) return false;
  const std::string_view rest = value.substr(host.size());
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != ':') return false;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<OptionFix> optionsToFix(const TomlStrings& options, const ServerBinding& server,
                                    bool permanentPassword) {
  std::vector<OptionFix> fixes;
  // For the host relay, the values relay and relay:21116 pass, while relay: and relay2 are
  // replaced by the bare host, as is a missing value.
  for (const char* name : {"custom-rendezvous-server", "relay-server"}) {
    if (!namesHost(valueOf(options, name), server.host)) fixes.push_back({name, server.host});
  }
  if (valueOf(options, "key") != server.key) fixes.push_back({"key", server.key});
  if (valueOf(options, "api-server") != server.api) fixes.push_back({"api-server", server.api});
  if (valueOf(options, "approve-mode") == "click") fixes.push_back({"approve-mode", ""});
  if (valueOf(options, "stop-service") == "Y") fixes.push_back({"stop-service", ""});
  if (permanentPassword && valueOf(options, "verification-method") != kPermanentPassword)
    fixes.push_back({"verification-method", kPermanentPassword});
  return fixes;
}

std::string lockouts(const TomlStrings& options, std::string& names) {
  std::string why;
  const auto add = [&](const char* name, const char* reason) {
    appendListed(names, name);
    appendListed(why, reason);
  };
  if (!valueOf(options, "whitelist").empty()) add("whitelist", "indirizzi consentiti");
  if (!valueOf(options, "2fa").empty()) add("2fa", "doppia verifica");
  if (valueOf(options, "allow-only-conn-window-open") == "Y")
    add("allow-only-conn-window-open", "solo a finestra aperta");
  const std::string mode = valueOf(options, "access-mode");
  if (!mode.empty() && mode != "full") add("access-mode", "permessi limitati");
  return why;
}

}  // namespace darvia
