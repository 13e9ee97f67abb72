#include "core/patterns.h"

namespace darvia {

// [0-9] rather than \d: only ASCII digits count, whatever the locale.
const std::regex& installerPattern =
    *new std::regex(R"(^rustdesk-([0-9]+(?:\.[0-9]+)*)-x86_64\.exe$)", std::regex::ECMAScript);
const std::regex& idPattern = *new std::regex(R"(^[0-9]{6,12}$)", std::regex::ECMAScript);

}  // namespace darvia
