#pragma once
// The program's own folders under ProgramData, which the installer and every RustDesk command
// need (their temporary folder is there). The first step of a run that needs them checks them
// first: when they can't be made, that step fails naming the folder and the system's reason,
// never as RustDesk not answering.
#include <string_view>

#include "core/error.h"
#include "pipeline/install_env.h"

namespace darvia {

// No error when the folders are there; else the step error for `step`.
Error programFoldersFor(InstallEnv& env, std::string_view step);

}  // namespace darvia
