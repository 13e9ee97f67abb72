#include "pipeline/installer_leftovers.h"

#include <algorithm>
#include <chrono>

#include "core/text.h"

namespace darvia {

bool onlyInstalledProgram(const std::vector<std::string>& programs, std::string_view rdExe) {
  // A console program's console host runs beside it, in its job, and ends with it.
  return std::all_of(programs.begin(), programs.end(), [rdExe](const std::string& program) {
    return samePath(program, rdExe) || samePath(baseName(program), "conhost.exe");
  });
}

void finishInstaller(InstallEnv& env, RunningProcess& installer, Channel<Error>& exitCh,
                     std::optional<Error> exit, Clock::Duration grace) {
  const auto deadline = env.clock.now() + grace;
  for (;;) {
    if (!exit) exit = exitCh.tryTake();
    if (exit && onlyInstalledProgram(installer.jobPrograms(), env.rdExe)) break;
    const auto left = deadline - env.clock.now();
    if (left <= Clock::Duration::zero()) break;
    const auto pause = std::min<Clock::Duration>(left, std::chrono::seconds(1));
    if (!exit) {
      exit = exitCh.takeFor(pause);
    } else {
      env.clock.sleepFor(pause);
    }
  }
  if (exit) {
    env.log.logf("installer terminato: %v", *exit);
  } else {
    env.log.logf("installer ancora in esecuzione dopo 20 s: proseguo");
  }

  const std::vector<std::string> ended = installer.endJob();
  if (ended.empty()) return;
  std::string names;
  for (const std::string& program : ended) names += (names.empty() ? "" : ", ") + program;
  env.log.logf("processi lasciati dall'installer, terminati: %s", names);
  if (!std::any_of(ended.begin(), ended.end(),
                   [&env](const std::string& program) { return samePath(program, env.rdExe); })) {
    return;
  }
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
