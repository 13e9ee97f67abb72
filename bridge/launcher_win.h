#pragma once
#include <memory>
#include <string>

#include "bridge/launcher.h"

namespace darvia {

// Full path of Notepad in the Windows system folder; empty when the folder can't be had.
std::wstring notepadProgram();

// The desktop's shell (Explorer) reached through COM; the calling thread must have COM.
std::unique_ptr<DesktopShell> desktopShell();

}  // namespace darvia
