#pragma once
// Windows failures as error values.
#include <cstdint>
#include <string>

#include "core/error.h"

namespace darvia {

// The system's message for a Windows error code: US English first, else the default language,
// trailing line breaks removed; "winapi error #<code>" when the system has none.
std::string windowsErrorText(std::uint32_t code);
// An Error carrying the code and its text.
Error windowsError(std::uint32_t code);
// windowsError(GetLastError()).
Error lastWindowsError();

}  // namespace darvia
