/*
 * Matches a file name against installerPattern, refusing overlong names first, and hands back the
 * version text it captured.
 */
#include "acquire/installer_name.h"

#include "core/patterns.h"

namespace darvia {

bool installerName(const std::string& name, std::string* version) {
  if (name.size() > kMaxInstallerName) return false;
  const auto found = installerPattern.match(name);
  if (!found) return false;
  if (version != nullptr) *version = std::string(*found);
  return true;
}

}  // namespace darvia
