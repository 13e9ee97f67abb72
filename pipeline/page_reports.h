#pragma once
// The pipeline's messages to the page.
#include <string_view>

#include "pipeline/install_env.h"

namespace darvia {

// Step report: "id", "state" ("active", "done", "skip" or "warn") and "detail".
void reportStep(InstallEnv& env, std::string_view id, std::string_view state, std::string_view detail);
// Asks the page ("title", "text" and "question", the question's identity, which the page sends back
// with its answer) and waits with no time limit for the answer to this question.
bool askUser(InstallEnv& env, std::string_view title, std::string_view text);

}  // namespace darvia
