// The program's entry point: start-up, the message loop and shutdown (app/startup.h), wired to
// the real system.
#include <windows.h>

#include "app/fit_window_win.h"
#include "app/startup.h"
#include "app/startup_win.h"
#include "bridge/program_win.h"
#include "clipboard/clipboard_win.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/sysdll_win.h"
#include "core/system.h"
#include "core/wide_win.h"
#include "page/assemble_page.h"
#include "page/page_assets.h"
#include "pipeline/app_state.h"
#include "platform/single_instance_win.h"
#include "platform/webview_host_win.h"

namespace darvia {
namespace {

int runMain() {
  // Process-wide state. Background tasks (an installation run, a clipboard clearing) are neither
  // waited for nor stopped at shutdown and may use these until the process ends, so they are
  // never destroyed.
  System& sys = realSystem();
  auto& state = *new AppState(systemClock());
  auto& log = *new Log(sys);

  return runProgram(StartupEnv{
      .sys = sys,
      .log = log,
      .elevated = processIsElevated,
      .firstInstance = claimSingleInstance,
      .messageBox = messageBox,
      .freshDataFolder = freshBrowserDataFolder,
      .removeDataFolder = removeBrowserDataFolder,
      .clearEngineOverrides = clearEngineOverrides,
      .createWindow = [&log](const std::string& dataFolder) -> Result<Window*> {
        WindowOptions options;
        options.dataFolder = win::wide(dataFolder);
        options.debug = false;
        options.autoFocus = true;
        options.title = win::wide(kTitle);
        options.width = kContentWidth;
        options.height = kContentHeight;
        options.pageWidth = kContentWidth;
        options.pageHeight = kContentHeight;
        options.iconResource = kIconResource;
        options.centered = true;
        options.note = [&log](const std::string& line) { log.logf("%s", line); };
        auto window = createWebViewWindow(options);
        if (window.err) return window.err;
        return window.value.release();  // the process-wide view, never destroyed
      },
      .fitWindow = fitWindow,
      .bindHostFunctions =
          [&log, &state](Window& view) {
            Clipboard* clipboard = windowsClipboard(view, systemClock()).release();  // process-wide
            bindProgram(view, log, state, *clipboard);
          },
      .page = [] { return page::assemblePage(page::pageTemplate(), page::fontSans(), page::fontMono()); },
      .forgetPassword =
          [&state] {
            std::lock_guard lock(state.resultMu);
            state.resultPassword.clear();
          },
  });
}

}  // namespace
}  // namespace darvia

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  darvia::win::restrictDllSearch();  // before anything can load a library
  return darvia::runMain();
}
