#pragma once
#include <string>

#include "core/system.h"
#include "core/text.h"

namespace darvia {

// Where RustDesk's executable lives: <Program Files>\RustDesk\rustdesk.exe, the folder as the
// system keeps it (never the ProgramFiles variable, which the user can point anywhere). Empty when
// the system can't tell, which names no file at all rather than one relative to the current folder.
inline std::string rdExePath(System& sys) {
  auto programFiles = sys.systemFolder(SystemFolder::ProgramFiles);
  if (!programFiles.ok() || programFiles.value.empty()) return {};
  return joinPath({programFiles.value, "RustDesk", "rustdesk.exe"});
}

}  // namespace darvia
