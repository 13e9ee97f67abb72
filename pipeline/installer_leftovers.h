#pragma once
// What the elevated installation leaves running keeps its elevated token: RustDesk's tray, whose
// menu opens RustDesk's whole window (file dialogs, file transfer) as administrator for whoever
// sits at the screen, and whose single-instance mutex keeps the user's own tray from starting. So
// once msiexec has ended, its job is emptied and the tray is started by the desktop's shell, as the
// user at the screen.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "pipeline/install_env.h"
#include "rustdesk/process_runner.h"

namespace darvia {

// True when the job holds nothing but RustDesk's installed program: what msiexec and the package
// started in it has ended, and what is left is what they leave running. A console host
// (conhost.exe) serves a console program beside it and does not count; a process whose program
// can't be read (empty text) is not RustDesk's.
bool onlyInstalledProgram(const std::vector<std::string>& programs, std::string_view rdExe);

// Called once msiexec has ended (`exit`) and RustDesk's executable is there: waits at most `grace`
// for its job to hold only RustDesk's program; logs the exit; ends whatever is left in the job; and
// when that was RustDesk's program (its tray), or when `startTray` (Windows Installer installed
// RustDesk and its service), has the desktop's shell start "<rdExe> --tray".
void finishInstaller(InstallEnv& env, RunningProcess& installer, const Error& exit, Clock::Duration grace,
                     bool startTray);

}  // namespace darvia
