#pragma once
// A name that comes from outside the program (a certificate's subject, which whoever made the
// certificate chose freely) as it may stand in a sentence the user decides on.
#include <cstddef>
#include <string>
#include <string_view>

namespace darvia {

// Longest name shown, in characters.
inline constexpr std::size_t kShownNameLimit = 64;

// The name on one line and in double quotes: line breaks, tabs and other white space become one
// blank, control characters and invisible format characters (direction marks and overrides,
// zero-width characters, the byte-order mark, tag characters) are left out, bytes that are not
// UTF-8 become U+FFFD, and a name longer than `limit` characters is cut and ends in "…".
std::string quotedName(std::string_view name, std::size_t limit = kShownNameLimit);

}  // namespace darvia
