#pragma once
#include <string>

#include "core/system.h"
#include "core/text.h"

namespace darvia {

// Where RustDesk's executable lives: %ProgramFiles%\RustDesk\rustdesk.exe (just
// "RustDesk\rustdesk.exe" when the variable is unset).
inline std::string rdExePath(System& sys) {
  return joinPath({sys.env("ProgramFiles").value_or(""), "RustDesk", "rustdesk.exe"});
}

}  // namespace darvia
