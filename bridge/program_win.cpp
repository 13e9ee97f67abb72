#include "bridge/program_win.h"

#include "acquire/http_client.h"
#include "acquire/signature.h"
#include "bridge/confirm_dialog_win.h"
#include "bridge/host_functions.h"
#include "bridge/launcher_win.h"
#include "bridge/notice_win.h"
#include "bridge/ui_ask.h"
#include "core/random.h"
#include "pipeline/install.h"
#include "pipeline/real_install_ops.h"
#include "rustdesk/install_folder.h"
#include "rustdesk/process_runner.h"
#include "rustdesk/service_manager.h"

namespace darvia {

void bindProgram(Window& view, Log& log, AppState& state, Clipboard& clipboard) {
  System& sys = realSystem();
  Clock& clock = systemClock();
  const RustDeskFolder rd = findRustDeskFolder(sys);
  const std::string& rdExe = rd.exe;
  // Never freed: background tasks are not stopped at shutdown and may still use them.
  InstallDeps deps{sys,
                   realProcessRunner(),
                   realServiceManager(),
                   realHttpClient(),
                   realRandom(),
                   realTrust(),
                   clock,
                   log,
                   rdExe};
  deps.releaseLookup = &realReleaseLookupClient();
  auto* ops = new RealInstallOps(deps);
  auto* installEnv = new InstallEnv{*ops, clock, log, state, view, rdExe};
  installEnv->startAsDesktopUser = startAsDesktopUser;
  installEnv->rdFolderProblem = rd.problem;
  // The run waits for the answer of the box that the window's UI thread shows.
  installEnv->confirmInWindow = [&view, &clock](const std::string& text) {
    return askOnUiThread(view, clock,
                         [&view, &clock, text] { return confirmDialog(view.nativeHandle(), text, clock); });
  };
  auto* env = new BridgeEnv{state,
                            view,
                            log,
                            sys,
                            clock,
                            clipboard,
                            realLauncher(tellInWindow(view)),
                            rdExe,
                            [installEnv] { return install(*installEnv); },
                            tellInWindow(view),
                            tellWithCopyInWindow(view)};
  bindHostFunctions(view, *env);
}

}  // namespace darvia
