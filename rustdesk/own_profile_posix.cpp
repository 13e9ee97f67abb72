// Native builds have no administrator's RustDesk profile.
#include "rustdesk/own_profile.h"

namespace darvia {

Result<std::string> forgetOwnPassword() { return std::string(); }

std::string fileStampOf(const std::string&) { return {}; }

}  // namespace darvia
