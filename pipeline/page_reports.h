#pragma once
// The pipeline's messages to the page.
#include <string_view>

#include "pipeline/install_env.h"

namespace darvia {

// Step report: "id", "state" ("active", "done", "skip" or "warn") and "detail".
void reportStep(InstallEnv& env, std::string_view id, std::string_view state, std::string_view detail);
// The question: "title" and "text".
void askUser(InstallEnv& env, std::string_view title, std::string_view text);

}  // namespace darvia
