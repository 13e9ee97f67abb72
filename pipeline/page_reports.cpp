#include "pipeline/page_reports.h"

#include <string>

#include "pipeline/js.h"

namespace darvia {

void reportStep(InstallEnv& env, std::string_view id, std::string_view state, std::string_view detail) {
  js(env.view, env.state.page, "step",
     {{"id", std::string(id)}, {"state", std::string(state)}, {"detail", std::string(detail)}});
}

bool askUser(InstallEnv& env, std::string_view title, std::string_view text) {
  const std::string question = env.state.questions.open();
  js(env.view, env.state.page, "ask",
     {{"title", std::string(title)}, {"text", std::string(text)}, {"question", question}});
  return env.state.questions.wait();
}

}  // namespace darvia
