#pragma once
// Regular expressions compiled once, before main, and only read afterwards (safe from any task).
// They are never destroyed: a task still running while the program ends may use them to the last.
#include <regex>

namespace darvia {

// Official 64-bit Windows RustDesk installer names; group 1 is the dotted version.
extern const std::regex& installerPattern;
// A RustDesk ID: 6 to 12 ASCII digits and nothing else.
extern const std::regex& idPattern;

}  // namespace darvia
