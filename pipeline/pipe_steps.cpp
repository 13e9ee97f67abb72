#include "pipeline/pipe_steps.h"

#include "rustdesk/refusals.h"

namespace darvia {

Error pipeFailure(InstallEnv& env, PipeState state, const char* step, const char* absentMessage) {
  switch (state) {
    case PipeState::ready:
      return {};
    case PipeState::foreign:
      return stepErr(step, kForeignPipeText);
    case PipeState::absent:
      break;
  }
  env.log.logf("il servizio RustDesk non ha aperto la sua pipe entro %s", kPipeWait);
  return stepErr(step, absentMessage);
}

Error serverAnswers(InstallEnv& env, const char* step, const char* absentMessage) {
  return pipeFailure(env, env.pipe.waitForServer(kPipeWait), step, absentMessage);
}

Error refusalIn(const std::string& output, const char* step) {
  const std::string message = refusalMessage(output);
  if (message.empty()) return {};
  return stepErr(step, message);
}

}  // namespace darvia
