#pragma once
// The test program's own environment variables (what ctest or a test planted), read directly:
// the program itself reads none, so System has no call for them.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/wide_win.h"

namespace darvia::testing {

// The variable's value; none when it is unset.
inline std::optional<std::string> processEnv(std::string_view name) {
  const std::wstring n = win::wide(name);
  const DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD got = GetEnvironmentVariableW(n.c_str(), value.data(), size);
  if (got == 0 || got >= size) return std::nullopt;
  value.resize(got);
  return win::narrow(value);
}

}  // namespace darvia::testing
