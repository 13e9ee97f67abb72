#include "pipeline/install.h"

#include "pipeline/configuration_phase.h"
#include "pipeline/installation_phase.h"
#include "pipeline/page_reports.h"

namespace darvia {

Error install(InstallEnv& env) {
  {
    std::lock_guard lock(env.state.resultMu);
    env.state.resultID.clear();
    env.state.resultPassword.clear();
  }
  // Nothing asked before this run can be answered in it.
  env.state.questions.close();

  if (!env.rdFolderProblem.empty()) return stepErr("prep", env.rdFolderProblem);
  const bool installed = env.ops.fileExists(env.rdExe);
  env.log.logf("RustDesk già installato: %v", installed);
  if (installed) {
    reportStep(env, "prep", "skip", "RustDesk è già presente su questo computer");
    reportStep(env, "verify", "skip", "Non serve");
    reportStep(env, "install", "skip", "Non serve");
  } else if (Error err = installationPhase(env)) {
    return err;
  }
  return configurationPhase(env, !installed);
}

}  // namespace darvia
