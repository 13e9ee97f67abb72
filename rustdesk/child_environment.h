#pragma once
// The environment every child program gets (RustDesk's commands, its installer): the machine's
// own variables (those only administrators can set) with the places that matter taken from the
// system, never copied from this process's environment, which UAC fills from the user's own
// settings (any program of the user can change them). Built here from plain values so that the
// choice is testable anywhere; rustdesk/process_runner_win.cpp gathers the values.
#include <string>
#include <utility>
#include <vector>

namespace darvia {

struct ChildPlaces {
  std::string windows;       // the Windows folder
  std::string system32;      // the system folder
  std::string programFiles;  // known folders…
  std::string programFilesX86;
  std::string commonFiles;
  std::string commonFilesX86;
  std::string programData;
  std::string publicFolder;
  std::string temp;  // the protected folder for the children's temporary files
  std::string computerName;
  std::string processorArchitecture;  // "AMD64", "ARM64", "x86"
  unsigned processors = 1;
};

using EnvVar = std::pair<std::string, std::string>;

// The machine's variables with the places set over them (a name is matched case-insensitively and
// kept once), sorted by name as Windows keeps them. Path is only the system's folders, TEMP and TMP
// the protected folder. A place that is empty is left out rather than given as a relative path, and
// so is the machine's variable of that name.
std::vector<EnvVar> childEnvironment(const std::vector<EnvVar>& machine, const ChildPlaces& places);

// The block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: "name=value\0" each, then "\0".
std::u16string environmentBlock(const std::vector<EnvVar>& vars);

}  // namespace darvia
