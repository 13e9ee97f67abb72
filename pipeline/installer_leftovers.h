#pragma once
// What RustDesk's installer leaves running keeps the installer's elevated token: its tray, whose
// menu opens RustDesk's whole window (file dialogs, file transfer) as administrator for whoever
// sits at the screen, and whose single-instance mutex keeps the user's own tray from starting. So
// once the installer has ended, its job is emptied and the tray is started again by the desktop's
// shell, as the user at the screen.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "pipeline/install_env.h"
#include "rustdesk/process_runner.h"

namespace darvia {

// True when the job holds nothing but RustDesk's installed program: RustDesk's installer (a wrapper
// that unpacks and starts the real one elsewhere) and its script have ended, and what is left is
// what it leaves running. A console host (conhost.exe) serves a console program beside it and
// does not count; a process whose program can't be read (empty text) is not RustDesk's.
bool onlyInstalledProgram(const std::vector<std::string>& programs, std::string_view rdExe);

// Called once RustDesk's executable and service are there: waits at most `grace` for the installer
// to end (its exit on `exitCh`, unless already in `exit`) and for its job to hold only RustDesk's
// program; logs the exit (or that it still runs); ends whatever is left in the job; and when that
// was RustDesk's program (its tray), or when `startTray` (Windows Installer installed RustDesk and
// its service, and started no tray), has the desktop's shell start "<rdExe> --tray".
void finishInstaller(InstallEnv& env, RunningProcess& installer, Channel<Error>& exitCh,
                     std::optional<Error> exit, Clock::Duration grace, bool startTray = false);

}  // namespace darvia
