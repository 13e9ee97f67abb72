#include "bridge/host_functions.h"

#include <string>

#include "bridge/run.h"
#include "core/format.h"
#include "core/local_time.h"
#include "pipeline/js.h"

namespace darvia {

bool dStart(BridgeEnv& env) {
  if (env.state.running.exchange(1) != 0) return false;
  env.state.page.runStarted();
  const Error refused = env.clock.spawn([&env] { run(env); });
  if (!refused) return true;
  // No thread could be made, so no run exists: the page hears of it as of a failed run (it would
  // otherwise wait on its seven steps for ever), and a new start may be tried.
  reportRunFailure(env, errorf("Errore di sistema durante l'installazione: %s", refused.message()));
  env.state.running.exchange(0);
  return false;
}

void dConfirm(BridgeEnv& env, bool answer, const std::string& question) {
  if (!env.state.questions.answer(question, answer)) {
    env.log.logf("risposta ignorata: nessuna domanda aperta %q (risposta %v)", question, answer);
    return;
  }
  env.state.page.answered();
}

std::string copySummary(const std::string& pc, const std::string& id, const std::string& password,
                        const LocalTime& when) {
  return format("PC: %s\r\nID RustDesk: %s\r\nPassword: %s\r\nInstallato il: %s", pc, id, password,
                copyTimestamp(when));
}

bool dCopy(BridgeEnv& env, const std::string& what) {
  std::string id, password;
  {
    std::lock_guard lock(env.state.resultMu);
    id = env.state.resultID;
    password = env.state.resultPassword;
  }
  if (id.empty()) return false;
  std::string text;
  if (what == "id") {
    text = id;
  } else if (what == "password") {
    text = password;
  } else {
    text = copySummary(env.sys.computerName(), id, password, env.sys.localNow());
  }
  const bool ok = env.clipboard.setClipboard(text);
  env.log.logf("copiato negli appunti: %s (ok=%v)", what, ok);
  return ok;
}

void dOpenLog(BridgeEnv& env) { (void)env.launcher.openInNotepad(env.log.path()); }

void dClose(BridgeEnv& env) { env.view.terminate(); }

std::map<std::string, std::string> dInfo(BridgeEnv& env) {
  // The page calls this as it loads. A page loaded anew during or after a run (its browser failed
  // and was brought back) is brought to what the run has shown, behind whatever was already on its
  // way to the page.
  env.view.dispatch([&env] {
    for (const PageUpdate& call : env.state.page.replay()) env.view.eval(pageScript(call.fn, call.arg));
  });
  return {{"version", kAppVersion},
          {"pc", env.sys.computerName()},
          {"installed", env.sys.fileExists(env.rdExe) ? "true" : "false"}};
}

}  // namespace darvia
