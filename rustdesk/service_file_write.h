#pragma once
// Writing one of RustDesk's service files (in the local-service account's profile, a folder only
// SYSTEM and administrators can write): the new content goes to a file of its own next to it,
// which then takes the old one's place in one step, so that RustDesk never reads half a file.
#include <string>
#include <string_view>

#include "core/error.h"

namespace darvia {

Error replaceServiceFile(const std::string& path, std::string_view content);

}  // namespace darvia
