#pragma once
#include <string>

#include "core/clock.h"
#include "core/log.h"
#include "pipeline/app_state.h"
#include "pipeline/install_ops.h"
#include "platform/window.h"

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

struct InstallEnv {
  InstallOps& ops;
  Clock& clock;
  Log& log;
  AppState& state;
  Window& view;  // step reports, the question and the done report go here through js
  std::string rdExe;
  ServerSettings server = deploymentSettings();
};

}  // namespace darvia
