/*
 * Builds the names used to claim the single copy; session 2, for example, gets the boundary
 * "DarviaAssistenza-2".
 */
#include "platform/instance_claim.h"

namespace darvia {

std::string instanceBoundaryName(unsigned long session) {
  return std::string(kInstanceNamespace) + "-" + std::to_string(session);
}

std::optional<std::string> instanceObjectName(PrivateNamespace ns) {
  switch (ns) {
    case PrivateNamespace::ready:
      // Gives "DarviaAssistenza\Istanza", with the namespace before the backslash.
      return std::string(kInstanceNamespace) + "\\" + kInstanceObject;
    case PrivateNamespace::unsupported:
      return std::string(kSessionInstanceName);
    case PrivateNamespace::failed:
      break;
  }
  return std::nullopt;
}

}  // namespace darvia
