#pragma once
// The program as it runs on Windows, started from a folder of the test's choosing (a USB stick),
// with every real subsystem (files, processes, services, HTTPS, trust, random) and the host
// functions bound to a FakeWindow in place of the WebView. Its log goes to a folder of its own.
#include <string>
#include <vector>

#include "bridge/bridge_env.h"
#include "bridge/host_functions.h"
#include "core/log.h"
#include "pipeline/app_state.h"
#include "pipeline/install.h"
#include "pipeline/real_install_ops.h"
#include "rustdesk/install_folder.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_window.h"
#include "tests/support/stick_system_win.h"

namespace darvia::testing {

class StickProgram {
 public:
  // lookup, tagUrl: where the installer beside the program is compared with its release, when not
  // GitHub through the program's client.
  StickProgram(const std::string& stick, const std::string& programData, const ServerSettings& server,
               Clock& clock, HttpClient* lookup = nullptr, std::string_view tagUrl = kReleaseTagUrl)
      : sys(stick, programData),
        log(sys),
        state(clock),
        view(&clock),
        rdExe(findRustDeskFolder(sys).exe),
        ops(InstallDeps{sys, realProcessRunner(), realServiceManager(), realHttpClient(), realRandom(),
                        realTrust(), clock, log, rdExe, realPipeProbe(), realDownloadFiles(), lookup,
                        tagUrl}),
        installEnv{ops, clock, log, state, view, rdExe, server},
        bridge{state,
               view,
               log,
               sys,
               clock,
               clipboard,
               launcher,
               rdExe,
               [this] { return install(installEnv); },
               [this](const std::string& text) { told.push_back(text); }} {
    log.open();
    // The signer of the simulator's signed installer (tests/pipeline/sign_installer.sh) and its CA.
    installEnv.expectedPublishers = {"Purslane Test Signer | Darvia Test Root"};
    installEnv.confirmInWindow = [this](const std::string& text) {
      windowAsked.push_back(text);
      return windowSaysYes;
    };
    installEnv.startAsDesktopUser = [this](const std::string& program, const std::string& arguments,
                                           const std::string& folder) {
      desktopStarts.push_back(program + " " + arguments + " in " + folder);
      return Error();
    };
    bindHostFunctions(view, bridge);
  }
  ~StickProgram() { log.close(); }
  StickProgram(const StickProgram&) = delete;
  StickProgram& operator=(const StickProgram&) = delete;

  StickSystem sys;
  Log log;
  AppState state;
  FakeWindow view;
  FakeClipboard clipboard;
  FakeLauncher launcher;
  std::string rdExe;
  RealInstallOps ops;
  InstallEnv installEnv;
  std::vector<std::string> told;  // what the user was told outside the page (UI thread only)
  // The program's own confirmation window, in place of the real box (bridge/notice_win.h, tested
  // on its own): what it asked (run task only) and the answer it gives.
  std::vector<std::string> windowAsked;
  bool windowSaysYes = true;
  // What the desktop's shell was asked to start as the user at the screen (run task only), in
  // place of the real shell (tested end to end): "<program> <arguments> in <folder>".
  std::vector<std::string> desktopStarts;
  BridgeEnv bridge;
};

}  // namespace darvia::testing
