#pragma once
// RustDesk's own refusals of a command: it prints one of these sentences and does nothing.
//   "Installation and administrative privileges required!"  RustDesk does not count itself as
//     installed (the uninstall key's InstallLocation is read first) or the caller is not elevated.
//   "Settings are disabled!"  a policy forbids changing settings from the command line.
//   "Changing permanent password is disabled!"  (--password, from 1.4.5) a policy keeps the
//     permanent password as it is.
#include <string>
#include <string_view>

namespace darvia {

// For output that holds a refusal: a short message saying what to do; empty text otherwise.
std::string refusalMessage(std::string_view output);

}  // namespace darvia
