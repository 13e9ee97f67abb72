#pragma once
#include <memory>
#include <string>

#include "bridge/launcher.h"

namespace darvia {

// Full path of Notepad in the Windows system folder; empty when the folder can't be had.
std::wstring notepadProgram();

// The desktop's shell (Explorer) reached through COM; the calling thread must have COM.
std::unique_ptr<DesktopShell> desktopShell();

// Has the desktop's shell start the program as the desktop user, unelevated (as Notepad for the
// log), with COM of its own on the calling task; an error when there is no shell or it refused.
Error startAsDesktopUser(const std::string& program, const std::string& arguments, const std::string& folder);

}  // namespace darvia
