#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "pipeline/app_state.h"
#include "pipeline/install_ops.h"
#include "platform/window.h"
#include "rustdesk/pipe_guard.h"

namespace darvia {

// The server binding a run applies to RustDesk.
struct ServerSettings {
  std::string serverHost;    // RustDesk's ID/relay server
  std::string apiServer;     // https://host of the API server
  std::string serverKey;     // the server's public key (44 characters of Base64)
  std::string serverConfig;  // RustDesk's import text for this server, passed on unchanged
};

// The deployment settings compiled into the program.
ServerSettings deploymentSettings();
std::vector<std::string> deploymentPublishers();

struct InstallEnv {
  InstallOps& ops;
  Clock& clock;
  Log& log;
  AppState& state;
  Window& view;  // step reports, the question and the done report go here through js
  std::string rdExe;
  ServerSettings server = deploymentSettings();
  // Signer names or SHA-1 thumbprints of the publishers whose installers run without a question;
  // empty: any publisher whose signature verifies.
  std::vector<std::string> expectedPublishers = deploymentPublishers();
  // Asks the person at the screen, in a window of this elevated program, whether to run an
  // installer in doubt; true only for an explicit yes. Unset: never.
  std::function<bool(const std::string& text)> confirmInWindow{};
  // Has the desktop's shell start a program as the user at the screen, unelevated, as "Apri il
  // registro" starts Notepad; an error when there is no shell or it refused. Unset: never.
  std::function<Error(const std::string& program, const std::string& arguments, const std::string& folder)>
      startAsDesktopUser{};
  // Every command that goes through RustDesk's query pipe, in the configuration phase.
  PipeGuard pipe{ops, ops, ops, clock};
  // Why the folder that RustDesk's registry keys name is not used (rustdesk/install_folder.h);
  // a run then stops at its first step with this text.
  std::string rdFolderProblem{};
};

}  // namespace darvia
