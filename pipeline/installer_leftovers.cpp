#include "pipeline/installer_leftovers.h"

#include <algorithm>
#include <chrono>

#include "core/text.h"

namespace darvia {

bool onlyInstalledProgram(const std::vector<std::string>& programs, std::string_view rdExe) {
  for (const std::string& program : programs) {
    // A console program's console host runs beside it, in its job, and ends with it.
    if (!samePath(program, rdExe) && !samePath(baseName(program), "conhost.exe")) return false;
  }
  return true;
}

void finishInstaller(InstallEnv& env, RunningProcess& installer, const Error& exit, Clock::Duration grace,
                     bool startTray) {
  const auto deadline = env.clock.now() + grace;
  for (;;) {
    if (onlyInstalledProgram(installer.jobPrograms(), env.rdExe)) break;
    const auto left = deadline - env.clock.now();
    if (left <= Clock::Duration::zero()) break;
    env.clock.sleepFor(std::min<Clock::Duration>(left, std::chrono::seconds(1)));
  }
  env.log.logf("installer terminato: %v", exit);

  std::string names;
  bool tray = startTray;
  for (const std::string& program : installer.endJob()) {
    names += (names.empty() ? "" : ", ") + program;
    tray = tray || samePath(program, env.rdExe);
  }
  if (!names.empty()) env.log.logf("processi lasciati dall'installer, terminati: %s", names);
  if (!tray) return;
  const Error started = env.startAsDesktopUser
                            ? env.startAsDesktopUser(env.rdExe, "--tray", std::string(dirName(env.rdExe)))
                            : Error::msg("nessuna shell del desktop");
  if (started) {
    env.log.logf("tray di RustDesk non riavviato come utente del desktop: %v", started);
  } else {
    env.log.logf("tray di RustDesk riavviato come utente del desktop");
  }
}

}  // namespace darvia
