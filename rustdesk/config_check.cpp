#include "rustdesk/config_check.h"

#include <array>

#include "core/text.h"

namespace darvia {

ConfigCheck configApplied(System& sys, std::string_view serverHost) {
  struct Candidate {
    const char* variable;
    const char* rest;
  };
  // The system account's profile, the local-service account's, then the current user's.
  static constexpr std::array<Candidate, 3> kCandidates{{
      {"WINDIR", "System32\\config\\systemprofile\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml"},
      {"WINDIR", "ServiceProfiles\\LocalService\\AppData\\Roaming\\RustDesk\\config\\RustDesk2.toml"},
      {"APPDATA", "RustDesk\\config\\RustDesk2.toml"},
  }};
  for (const Candidate& c : kCandidates) {
    const std::string path = joinPath({sys.env(c.variable).value_or(""), c.rest});
    const Result<std::string> content = sys.readFile(path);
    if (!content.ok()) continue;
    // The first readable file decides; it is searched as bytes, not parsed.
    return {content.value.find(serverHost) != std::string::npos, path};
  }
  return {};
}

}  // namespace darvia
