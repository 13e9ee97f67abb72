#pragma once
// Where a suite's prepared files are (the folder a ctest fixture or the Windows kit's runner
// names in an environment variable): a Unix folder under Wine, reached through drive Z:, or a
// Windows folder as it stands.
#include <string>

#include "tests/support/process_env_win.h"

namespace darvia::testing {

// The folder in the variable as a Windows path; empty when the variable is unset or empty.
inline std::string fixtureFolder(std::string_view variable) {
  const auto dir = processEnv(variable);
  if (!dir || dir->empty()) return {};
  std::string path = dir->front() == '/' ? "Z:" + *dir : *dir;
  for (char& c : path) c = c == '/' ? '\\' : c;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace darvia::testing
